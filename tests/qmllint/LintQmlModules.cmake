# Lints every QML module of a build and fails on any qmllint warning. The modules are found as the
# build's <module>_qmllint targets (one per qt_add_qml_module with QML files), so a module added
# later is linted without being listed anywhere.
#   cmake -DBUILD_DIR=<build folder> -DQMLLINT=<qmllint executable> -P LintQmlModules.cmake
if(NOT QMLLINT OR NOT EXISTS "${QMLLINT}")
  message("qmllint is not installed (Debian: qt6-declarative-dev-tools): no QML module was linted")
  return()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Cannot list the targets of ${BUILD_DIR}")
endif()
# Ninja lists "core/qml/CMakeFiles/penmoria_coreui_qmllint: CUSTOM_COMMAND" and
# "penmoria_coreui_qmllint: phony"; Makefiles "... penmoria_coreui_qmllint".
string(REGEX MATCHALL "[A-Za-z0-9_.+-]+_qmllint(:|\n|$)" found "${help}")
set(targets)
foreach(name IN LISTS found)
  string(REGEX REPLACE "[:\n]$" "" name "${name}")
  if(NOT name STREQUAL "all_qmllint")
    list(APPEND targets "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES targets)
list(SORT targets)
if(NOT targets)
  message(FATAL_ERROR "No QML module to lint was found in ${BUILD_DIR}")
endif()

set(failed)
foreach(target IN LISTS targets)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  # qmllint's own lines: "Warning: <file>:<line>:<column>: ..." (and "Info: ..." notes, which pass).
  string(REGEX MATCHALL "(^|\n)Warning: " warnings "${output}")
  list(LENGTH warnings count)
  if(NOT status EQUAL 0 OR count GREATER 0)
    list(APPEND failed "${target}")
    message("${target}: ${count} warning(s)\n${output}")
  else()
    message("${target}: clean")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "qmllint warns about: ${failed}")
endif()
