# Run by ctest as `cmake -P`: installs the build into a fresh prefix, checks
# the installed layout, then configures, builds and runs the consumer project
# against that prefix and compares its output with expected-output.txt.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs a command; on failure shows what it printed and fails the test.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

function(expect_file path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout a host relies on.
set(headers ${prefix}/${INCLUDEDIR}/vessamire)
set(package ${prefix}/${LIBDIR}/cmake/VessamireCore)
expect_file(${prefix}/${BINDIR}/lumbra-hook)
expect_file(${prefix}/${LIBDIR}/libVessamireCore.a)
expect_file(${headers}/Foundation/Time.h)
expect_file(${headers}/Sessions/SessionRegistry.h)
expect_file(${package}/VessamireCoreConfig.cmake)
expect_file(${package}/VessamireCoreConfigVersion.cmake)
expect_file(${package}/VessamireCoreTargets.cmake)

# Every header of the library is installed, and every header a header
# includes by a quoted path is installed beside it.
file(GLOB_RECURSE source_headers RELATIVE ${SOURCE_DIR}/Sources/VessamireCore
  ${SOURCE_DIR}/Sources/VessamireCore/*.h)
foreach(header IN LISTS source_headers)
  expect_file(${headers}/${header})
  file(STRINGS ${headers}/${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${headers}/${included})
      message(FATAL_ERROR "${header} includes \"${included}\", which is not installed")
    endif()
  endforeach()
endforeach()

# lumbra-watch's user unit runs the program installed beside it; the status
# bar script is installed as a program.
set(unit ${prefix}/${DATADIR}/systemd/user/lumbra-watch.service)
expect_file(${unit})
expect_file(${prefix}/${BINDIR}/lumbra-watch-status)
file(STRINGS ${unit} exec_start REGEX "^ExecStart=")
if(NOT exec_start STREQUAL "ExecStart=${prefix}/${BINDIR}/lumbra-watch --json")
  message(FATAL_ERROR "the installed unit runs \"${exec_start}\"")
endif()

# The installed program runs from its new place.
run("installed lumbra-hook --help" ${prefix}/${BINDIR}/lumbra-hook --help)

# lumbra-watch's demo plays from the installed program alone, its recording
# built in: the session waits with its question, then goes idle.
file(MAKE_DIRECTORY ${WORK_DIR}/demo-home)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK_DIR}/demo-home TMPDIR=${WORK_DIR}
    ${prefix}/${BINDIR}/lumbra-watch --demo --json
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
string(FIND "${out}" "\"status\":\"waitingForUser\"" waiting)
string(FIND "${out}" "Which unit should the forecast show by default?" asked)
string(FIND "${out}" "\"status\":\"idle\"" idle)
if(NOT status EQUAL 0 OR waiting EQUAL -1 OR asked EQUAL -1 OR idle EQUAL -1)
  message(FATAL_ERROR "the installed lumbra-watch --demo --json (${status}):\n${out}\n${err}")
endif()

# The consumer finds the package through the prefix alone.
run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer_build} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
file(STRINGS ${consumer_build}/CMakeCache.txt found_in REGEX "^VessamireCore_DIR:")
if(NOT found_in STREQUAL "VessamireCore_DIR:PATH=${package}")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${found_in}")
endif()
file(READ ${consumer_build}/compile_commands.json commands)
string(FIND "${commands}" "${headers}" at_installed)
string(FIND "${commands}" "${SOURCE_DIR}/Sources" at_sources)
if(at_installed EQUAL -1 OR NOT at_sources EQUAL -1)
  message(FATAL_ERROR "the consumer does not compile against the installed headers alone:\n${commands}")
endif()

run("building the consumer" ${CMAKE_COMMAND} --build ${consumer_build})

execute_process(COMMAND ${consumer_build}/vessamire-consumer
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ ${CONSUMER_DIR}/expected-output.txt expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the consumer exited with ${status}; it printed:\n${output}\n"
    "expected:\n${expected}\nstandard error:\n${errors}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
