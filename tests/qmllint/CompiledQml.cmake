# The files whose bindings run at every rebuild of a streamed answer must be compiled to C++ ahead
# of time: a binding qmlcachegen cannot compile runs in the JavaScript engine instead, several times
# slower, and nothing else would notice.
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> -DQMLLINT=<qmllint> -DFILES=<a;b> -P CompiledQml.cmake
if(NOT QMLLINT)
  message("qmllint is not installed (Debian: qt6-declarative-dev-tools): nothing was checked")
  return()
endif()

set(failed)
foreach(file IN LISTS FILES)
  execute_process(COMMAND "${QMLLINT}" -I "${BUILD_DIR}/qml" --compiler warning "${SOURCE_DIR}/${file}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(output MATCHES "Could not compile")
    list(APPEND failed "${file}")
    message("${file}:\n${output}")
  else()
    message("${file}: compiled")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "bindings left to the JavaScript engine in: ${failed}")
endif()
