# Checks the #include edges between the folders of src/ against the layering:
#   app, cli -> folder -> audio -> tags -> base; folder also uses covers,
#   online, playlist and shell; covers and playlist use audio; online and
#   shell use only base.
# A folder may include itself and everything below it (the edges are
# transitive, as the public link lines are). app and cli may include every
# core folder but not each other; no core folder includes app/ or cli/, and
# no core file includes a Qt Gui or Widgets header.
#
#   cmake -DSRC_DIR=<src> [-DQT_INCLUDE_ROOT=<qt6 include dir>] -P check_include_edges.cmake
#
# Fails (exit status 1) naming every offending line.

cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR OR NOT IS_DIRECTORY "${SRC_DIR}")
  message(FATAL_ERROR "check_include_edges: SRC_DIR is not a folder: '${SRC_DIR}'")
endif()

# The direct edges; a folder missing here is an error, so a new folder gets
# its place in the layering when it is added.
set(_uses_base "")
set(_uses_tags base)
set(_uses_audio tags)
set(_uses_covers audio)
set(_uses_online base)
set(_uses_playlist audio)
set(_uses_shell base)
set(_uses_folder covers online playlist shell audio)
set(_core base tags audio covers online playlist shell folder)
set(_uses_app ${_core})
set(_uses_cli ${_core})
set(_folders ${_core} app cli)

# Allowed targets of each folder: itself and the closure of its edges.
foreach(_f IN LISTS _folders)
  set(_allowed ${_f})
  set(_todo ${_uses_${_f}})
  while(_todo)
    list(POP_FRONT _todo _next)
    if(NOT _next IN_LIST _allowed)
      list(APPEND _allowed ${_next})
      list(APPEND _todo ${_uses_${_next}})
    endif()
  endwhile()
  set(_allowed_${_f} ${_allowed})
  string(REPLACE ";" ", " _shown_${_f} "${_allowed}")
endforeach()

# Header names of the Qt modules that core must not use.
set(_gui_modules QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtPrintSupport)
set(_gui_headers "")
if(QT_INCLUDE_ROOT)
  foreach(_m IN LISTS _gui_modules)
    if(IS_DIRECTORY "${QT_INCLUDE_ROOT}/${_m}")
      file(GLOB _names RELATIVE "${QT_INCLUDE_ROOT}/${_m}" "${QT_INCLUDE_ROOT}/${_m}/Q*")
      list(APPEND _gui_headers ${_names})
    endif()
  endforeach()
endif()

file(GLOB _entries RELATIVE "${SRC_DIR}" "${SRC_DIR}/*")
set(_errors 0)
set(_checked 0)
foreach(_folder IN LISTS _entries)
  if(NOT IS_DIRECTORY "${SRC_DIR}/${_folder}")
    continue()
  endif()
  if(NOT _folder IN_LIST _folders)
    message("check_include_edges: src/${_folder}/ has no place in the layering (add it to ${CMAKE_CURRENT_LIST_FILE})")
    math(EXPR _errors "${_errors} + 1")
    continue()
  endif()
  set(_is_core FALSE)
  if(_folder IN_LIST _core)
    set(_is_core TRUE)
  endif()
  file(GLOB_RECURSE _files "${SRC_DIR}/${_folder}/*.h" "${SRC_DIR}/${_folder}/*.hpp" "${SRC_DIR}/${_folder}/*.cpp")
  foreach(_file IN LISTS _files)
    math(EXPR _checked "${_checked} + 1")
    file(RELATIVE_PATH _rel "${SRC_DIR}" "${_file}")
    get_filename_component(_dir "${_file}" DIRECTORY)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(_inc "${CMAKE_MATCH_1}")
        set(_target "")
        if(_inc MATCHES "^\\.")
          # A relative include: the folder it lands in.
          get_filename_component(_abs "${_dir}/${_inc}" ABSOLUTE)
          file(RELATIVE_PATH _to "${SRC_DIR}" "${_abs}")
          if(_to MATCHES "^([^/]+)/")
            set(_target "${CMAKE_MATCH_1}")
          endif()
        elseif(_inc MATCHES "^([^/]+)/")
          set(_target "${CMAKE_MATCH_1}")
        endif()
        if(_target AND _target IN_LIST _folders AND NOT _target IN_LIST _allowed_${_folder})
          message("src/${_rel}: ${_folder}/ may not include \"${_inc}\" (${_folder}/ may use: ${_shown_${_folder}})")
          math(EXPR _errors "${_errors} + 1")
        endif()
      elseif(_is_core AND _line MATCHES "include[ \t]*<([^>]+)>")
        set(_inc "${CMAKE_MATCH_1}")
        set(_bad FALSE)
        if(_inc MATCHES "^([^/]+)/")
          if(CMAKE_MATCH_1 IN_LIST _gui_modules)
            set(_bad TRUE)
          endif()
        elseif(_inc IN_LIST _gui_headers)
          set(_bad TRUE)
        endif()
        if(_bad)
          message("src/${_rel}: core may not include the Qt GUI header <${_inc}>")
          math(EXPR _errors "${_errors} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_errors GREATER 0)
  message(FATAL_ERROR "check_include_edges: ${_errors} include(s) against the layering in ${_checked} files")
endif()
message("check_include_edges: ${_checked} files follow the layering")
