# Installation and the Debian package (CPack):
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)
# jacketizer-cli itself is installed by src/cli/CMakeLists.txt; the rest here.

include(GNUInstallDirs)

set(JZ_APPSTREAM_ID "io.github.jacketizer.jacketizer")
set(_packaging_dir ${CMAKE_CURRENT_LIST_DIR})

# Manual pages are installed compressed, as Debian's policy asks (gzip -n:
# no name or time stamp, so the bytes depend only on the page).
set(_man_pages ${PROJECT_SOURCE_DIR}/docs/jacketizer-cli.1)
if(TARGET jacketizer)
  list(APPEND _man_pages ${PROJECT_SOURCE_DIR}/docs/jacketizer.1)
endif()
find_program(JZ_GZIP gzip)
if(JZ_GZIP)
  set(JZ_MAN_SUFFIX ".gz")
  set(_man_outputs "")
  foreach(_page IN LISTS _man_pages)
    get_filename_component(_name ${_page} NAME)
    set(_out ${CMAKE_BINARY_DIR}/man/${_name}.gz)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${JZ_GZIP} ${_page} ${_out}
      DEPENDS ${_page} VERBATIM)
    list(APPEND _man_outputs ${_out})
  endforeach()
  add_custom_target(jz_man_pages ALL DEPENDS ${_man_outputs})
  install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  set(JZ_MAN_SUFFIX "")
  install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Completion of jacketizer-cli for bash and zsh.
install(FILES ${PROJECT_SOURCE_DIR}/scripts/jacketizer-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME jacketizer-cli)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/jacketizer-cli.zsh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions RENAME _jacketizer-cli)

# The window: program, desktop entry (a menu launcher that takes a folder;
# no MimeType, so that it never becomes the program that opens folders),
# icon and AppStream file.
if(TARGET jacketizer)
  install(TARGETS jacketizer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_packaging_dir}/jacketizer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_packaging_dir}/jacketizer.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${_packaging_dir}/${JZ_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package, installing under /usr (the DEB default). Its
# dependencies come from dpkg-shlibdeps (Debian's names of the libraries the
# programs link, with versions) where it is installed, else from the list
# below. libcurl is loaded at run time (src/online/curl_loader.cpp), so no
# linker sees it: it is named here.
set(CPACK_PACKAGE_NAME "jacketizer")
set(CPACK_PACKAGE_VENDOR "Jacketizer")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puts album covers into the ID3v2 tags of MP3 files")
set(CPACK_PACKAGE_DESCRIPTION "\
Jacketizer puts a cover picture into the ID3v2 tags of the MP3 files of a
folder as their front cover, or removes the pictures again, keeping every
other frame and every audio byte. The window jacketizer lists a folder and
offers its pictures, one from disk or one found online. jacketizer-cli does
the same jobs for scripts and whole libraries.")
set(JZ_PACKAGE_MAINTAINER "Jacketizer maintainers <maintainers@jacketizer.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${JZ_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(JZ_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${JZ_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl3-gnutls")
find_program(JZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(JZ_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(_libs "libc6, libstdc++6, libgcc-s1, libqt6core6, libjpeg62-turbo, libpng16-16")
  if(TARGET jacketizer)
    string(APPEND _libs ", libqt6gui6, libqt6widgets6")
  endif()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${_libs}")
endif()
# Only the source tree, without builds and version control, in a source package.
set(CPACK_SOURCE_GENERATOR "TXZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)

# The installation lands in the standard places, and its desktop entry and
# AppStream file pass their validators where those are installed.
if(JZ_BUILD_TESTS)
  add_test(NAME packaging_install
    COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/packaging-install-check
            -DWITH_GUI=$<TARGET_EXISTS:jacketizer>
            -DAPPSTREAM_ID=${JZ_APPSTREAM_ID}
            -DMAN_SUFFIX=${JZ_MAN_SUFFIX}
            -DBINDIR=${CMAKE_INSTALL_BINDIR}
            -DMANDIR=${CMAKE_INSTALL_MANDIR}
            -DDATADIR=${CMAKE_INSTALL_DATADIR}
            -P ${_packaging_dir}/check_install.cmake)
endif()
