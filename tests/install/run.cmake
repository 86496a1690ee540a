# Installs the build into a fresh prefix, then builds the README's C++ example twice as a
# program outside this tree, once with CMake (find_package) and once with pkg-config, and
# runs both. Run by CTest: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=...
# -DGENERATOR=... -P run.cmake

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

run("installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(program spaltwerk-demo zrkfile palette)
  run("${program} --version from the prefix" ${prefix}/bin/${program} --version)
endforeach()

# Only the public headers are installed, and together they need nothing that is not.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include/spaltwerk ${prefix}/include/spaltwerk/*.h)
foreach(internal binding/chaining.h vcl_fltk/x11.h vcl_fltk/handles.h vcl_fltk/widgets.h store/settings_file.h)
  if(internal IN_LIST installed_headers)
    message(FATAL_ERROR "the internal header ${internal} was installed")
  endif()
endforeach()
set(all_headers "")
foreach(header ${installed_headers})
  string(APPEND all_headers "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK_DIR}/all_headers.cpp "${all_headers}")
run("compiling every installed header" ${CXX_COMPILER} -std=c++20 -fsyntax-only -I${prefix}/include/spaltwerk
    ${WORK_DIR}/all_headers.cpp)

# The example: the README's first C++ block, as it stands.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "README.md has no C++ example")
endif()
math(EXPR begin "${begin} + 7")
string(SUBSTRING "${readme}" ${begin} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} example)
file(WRITE ${WORK_DIR}/example.cpp "${example}")

# With CMake.
run("configuring the outside project" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/outside
    -B ${WORK_DIR}/build -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE_SOURCE=${WORK_DIR}/example.cpp)
run("building the outside project" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

# With pkg-config.
set(ENV{PKG_CONFIG_PATH} "")
file(GLOB_RECURSE pc_file ${prefix}/spaltwerk.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("pkg-config" pkg-config --cflags --libs spaltwerk)
separate_arguments(flags UNIX_COMMAND "${OUTPUT}")
run("compiling with pkg-config" ${CXX_COMPILER} -std=c++20 -Wall -Wextra -Werror ${WORK_DIR}/example.cpp ${flags}
    -o ${WORK_DIR}/example-pc)

# Both run in a folder of their own, the drive root below it: the first learns the layout,
# the second applies it.
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/run/data)
foreach(program ${WORK_DIR}/build/example ${WORK_DIR}/example-pc)
  execute_process(COMMAND ${program} WORKING_DIRECTORY ${WORK_DIR}/run RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "KDNR.*Meier")
    message(FATAL_ERROR "${program} failed (${status}):\n${out}\n${err}")
  endif()
endforeach()
if(NOT EXISTS ${WORK_DIR}/run/data/spaltwerk/drives/C/WINDOWS/ZRK/ZRKFIELD.INI)
  message(FATAL_ERROR "the example wrote no settings file")
endif()
message(STATUS "installed, built outside with CMake and pkg-config, ran:\n${out}")
