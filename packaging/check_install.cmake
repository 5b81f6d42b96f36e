# Installs the build into PREFIX (a folder of the build tree, emptied first)
# and checks that exactly the expected files land in their standard places,
# that the installed CLI runs, and that the desktop entry and the AppStream
# file pass their validators when these are installed.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_GUI=1 -DAPPSTREAM_ID=... -DMAN_SUFFIX=.gz
#         -DBINDIR=bin -DMANDIR=share/man -DDATADIR=share -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

foreach(_var BUILD_DIR PREFIX WITH_GUI APPSTREAM_ID MAN_SUFFIX BINDIR MANDIR DATADIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "check_install.cmake: ${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_result}):\n${_output}")
endif()

set(_expected
    ${BINDIR}/jacketizer-cli
    ${MANDIR}/man1/jacketizer-cli.1${MAN_SUFFIX}
    ${DATADIR}/bash-completion/completions/jacketizer-cli
    ${DATADIR}/zsh/site-functions/_jacketizer-cli)
if(WITH_GUI)
  list(APPEND _expected
       ${BINDIR}/jacketizer
       ${MANDIR}/man1/jacketizer.1${MAN_SUFFIX}
       ${DATADIR}/applications/jacketizer.desktop
       ${DATADIR}/icons/hicolor/scalable/apps/jacketizer.svg
       ${DATADIR}/metainfo/${APPSTREAM_ID}.metainfo.xml)
endif()
list(SORT _expected)

file(GLOB_RECURSE _installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT _installed)
if(NOT _installed STREQUAL _expected)
  string(REPLACE ";" "\n  " _want "${_expected}")
  string(REPLACE ";" "\n  " _got "${_installed}")
  message(FATAL_ERROR "installed files differ from the expected ones\nexpected:\n  ${_want}\ninstalled:\n  ${_got}")
endif()

foreach(_program jacketizer-cli jacketizer)
  if(EXISTS "${PREFIX}/${BINDIR}/${_program}" AND NOT IS_DIRECTORY "${PREFIX}/${BINDIR}/${_program}")
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PREFIX}/${BINDIR}/${_program}"
         UNRESOLVED_DEPENDENCIES_VAR _unresolved)
    if(_unresolved)
      message(FATAL_ERROR "${_program}: libraries not found: ${_unresolved}")
    endif()
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/${BINDIR}/jacketizer-cli" --version
                RESULT_VARIABLE _result OUTPUT_VARIABLE _version ERROR_VARIABLE _version)
if(NOT _result EQUAL 0 OR NOT _version MATCHES "^jacketizer-cli [0-9]")
  message(FATAL_ERROR "the installed jacketizer-cli does not run: ${_result} ${_version}")
endif()

# The completions name the program they complete.
file(READ "${PREFIX}/${DATADIR}/zsh/site-functions/_jacketizer-cli" _zsh)
if(NOT _zsh MATCHES "^#compdef jacketizer-cli\n")
  message(FATAL_ERROR "_jacketizer-cli does not start with '#compdef jacketizer-cli'")
endif()
file(READ "${PREFIX}/${DATADIR}/bash-completion/completions/jacketizer-cli" _bash)
if(NOT _bash MATCHES "\ncomplete -F _jacketizer_cli jacketizer-cli\n")
  message(FATAL_ERROR "the bash completion does not register itself for jacketizer-cli")
endif()

if(WITH_GUI)
  set(_desktop "${PREFIX}/${DATADIR}/applications/jacketizer.desktop")
  # Whole lines; the values hold ';' and '[', which a CMake list would split.
  file(READ "${_desktop}" _entry)
  foreach(_line "Exec=jacketizer %f" "Icon=jacketizer" "Name\\[de\\]=Jacketizer" "Categories=AudioVideo\\;Audio\\;")
    if(NOT _entry MATCHES "\n${_line}\n")
      message(FATAL_ERROR "jacketizer.desktop lacks the line '${_line}'")
    endif()
  endforeach()
  file(READ "${PREFIX}/${DATADIR}/metainfo/${APPSTREAM_ID}.metainfo.xml" _metainfo)
  foreach(_part "<id>${APPSTREAM_ID}</id>" "<launchable type=\"desktop-id\">jacketizer.desktop</launchable>")
    string(FIND "${_metainfo}" "${_part}" _at)
    if(_at LESS 0)
      message(FATAL_ERROR "${APPSTREAM_ID}.metainfo.xml lacks ${_part}")
    endif()
  endforeach()

  find_program(_desktop_file_validate desktop-file-validate)
  if(_desktop_file_validate)
    execute_process(COMMAND ${_desktop_file_validate} "${_desktop}"
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0 OR NOT _output STREQUAL "")
      message(FATAL_ERROR "desktop-file-validate jacketizer.desktop (${_result}):\n${_output}")
    endif()
  else()
    message(STATUS "skipped: desktop-file-validate is not installed (Debian package desktop-file-utils)")
  endif()
  find_program(_appstreamcli appstreamcli)
  if(_appstreamcli)
    execute_process(COMMAND ${_appstreamcli} validate --no-net --no-color
                            "${PREFIX}/${DATADIR}/metainfo/${APPSTREAM_ID}.metainfo.xml"
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "appstreamcli validate (${_result}):\n${_output}")
    endif()
  else()
    message(STATUS "skipped: appstreamcli is not installed (Debian package appstream)")
  endif()
endif()

file(REMOVE_RECURSE "${PREFIX}")
