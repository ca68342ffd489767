# Helpers shared by the deliverables and the tests.

# zarquine_add_subsystems(): add_subdirectory for every folder below this one
# that has a CMakeLists.txt of its own (a subsystem with extra build steps, or
# a test program).
macro(zarquine_add_subsystems)
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_list ${_lists})
    get_filename_component(_child ${_list} DIRECTORY)
    add_subdirectory(${_child})
  endforeach()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/LibraryOptimization.cmake)

# zarquine_add_library(<name> LIBS <libs...>): a shared library of every source
# below the calling folder; nothing is made while the folder has no source.
function(zarquine_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} SHARED ${srcs})
  # Nothing replaces a library's own functions at load time: calls between
  # them bind directly and may inline, as in a program.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fno-semantic-interposition>)
  target_link_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wl,-Bsymbolic-functions>)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  _zarquine_precompile(${name} ${name})
  _zarquine_unity(${name})
  _zarquine_optimize_library(${name})
endfunction()

# Every source of a library, and nearly every test file, parses the same
# standard and base headers; parsing them once per target takes about a fifth
# off a full build. The kernel's targets add the kernel's most included
# interfaces. <layer> is zshared or zkernel.
function(_zarquine_precompile target layer)
  set(headers <algorithm> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string> <vector>
      ${PROJECT_SOURCE_DIR}/zshared/foundation/strings/string.h
      ${PROJECT_SOURCE_DIR}/zshared/foundation/errors/exception.h
      ${PROJECT_SOURCE_DIR}/zshared/foundation/interfaces/smart_ptr.h
      ${PROJECT_SOURCE_DIR}/zshared/foundation/interfaces/unknown.h
      ${PROJECT_SOURCE_DIR}/zshared/values/core/i_value.h)
  if(layer STREQUAL "zkernel")
    list(APPEND headers
      ${PROJECT_SOURCE_DIR}/zshared/foundation/locks/engine_lock.h
      ${PROJECT_SOURCE_DIR}/zkernel/catalog/database/i_database_ex.h
      ${PROJECT_SOURCE_DIR}/zkernel/faces/schema/i_table_ex.h
      ${PROJECT_SOURCE_DIR}/zkernel/faces/schema/i_field_ex.h)
  endif()
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Neighbouring sources compile as one unit, ZARQUINE_UNITY_BATCH at a time:
# the headers are parsed and their inline code made once per unit instead of
# once per source, which takes most of the compile time off. A library's units
# never cross a topic folder (<layer>/<wing>/<topic>), so a source added to one
# topic cannot break another's; a test program is one topic already. A source
# that defines a file-local name (anonymous namespace, static) which a
# neighbour defines too compiles alone: it is listed in UnityAlone.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)
function(_zarquine_unity target)
  if(NOT ZARQUINE_UNITY)
    return()
  endif()
  # A program's units may hold another number of sources (the second argument).
  set(batch ${ZARQUINE_UNITY_BATCH})
  if(ARGC GREATER 1)
    set(batch ${ARGV1})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  else()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(SORT srcs)
  set(topic "")
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
    if(relative IN_LIST ZARQUINE_UNITY_ALONE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    elseif(NOT type STREQUAL "EXECUTABLE" AND relative MATCHES "^([^/]+/[^/]+(/[^/]+)?)/")
      # Groups are named <topic>_<n>: a topic's sources in runs of the batch
      # size; the sources right in a wing are a topic of their own.
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" next)
      if(NOT next STREQUAL topic)
        set(topic ${next})
        set(count 0)
      endif()
      math(EXPR run "${count} / ${ZARQUINE_UNITY_BATCH}")
      math(EXPR count "${count} + 1")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${topic}_${run})
    endif()
  endforeach()
endfunction()

# zarquine_link_libraries_in(<program>): in the sanitizer build, a program
# that the tests start by the thousand (zcli, zdump, the SQL file runner)
# carries the kernel's and the shared library's objects itself, as a
# position-dependent program. An instrumented library has about a million
# addresses to relocate at every start, most of them in the address
# sanitizer's description of each global, on pages then copied for each
# process; linked in, they are settled once, when the program is linked.
# Each start costs about a quarter less, and the zcli, zdump and SQL file
# tests about an eighth less CPU time. Every other program, and every other build, loads the
# shared libraries; the code is the same objects.
function(zarquine_link_libraries_in program)
  if(NOT ZARQUINE_SANITIZE OR NOT ZARQUINE_HAVE_LLD OR NOT TARGET zkernel OR NOT TARGET zshared)
    return()
  endif()
  target_sources(${program} PRIVATE $<TARGET_OBJECTS:zkernel> $<TARGET_OBJECTS:zshared>)
  # The static libraries the program links still name the shared ones, which
  # then define nothing the objects lack: --as-needed leaves them unloaded.
  # The kernel's copy of the parser run-time is one of those things: its
  # archive goes ahead of everything, where lld takes what the objects need
  # from it before it meets the kernel library that exports it.
  target_link_options(${program} PRIVATE -no-pie LINKER:--as-needed ${ANTLR_PIC_LIB})
endfunction()

# Every test program of a layer parses the same headers with the same flags:
# one precompiled header per layer serves them all (a program's own would cost
# each program a second and about 130 MB). Its owner is a program that does
# nothing, built only for the programs that reuse its header; it links the
# layer's libraries so that it compiles with the flags they give the tests.
function(_zarquine_test_headers layer)
  set(owner _zarquine_test_headers_${layer})
  if(TARGET ${owner})
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/test_headers/${layer}.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "int main() { return 0; }\n")
  endif()
  add_executable(${owner} EXCLUDE_FROM_ALL ${main})
  if(layer STREQUAL "zkernel")
    target_link_libraries(${owner} PRIVATE zkernel zshared GTest::gtest)
  else()
    target_link_libraries(${owner} PRIVATE zshared GTest::gtest)
  endif()
  target_include_directories(${owner} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  _zarquine_test_precompile(${owner} ${layer})
  _zarquine_test_options(${owner})
endfunction()

# A test program's header: the layer's, and for the kernel's tests also the
# headers that most of them include (the database, tables, fields and their
# properties), which they would otherwise parse once a unit.
function(_zarquine_test_precompile target layer)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  _zarquine_precompile(${target} ${layer})
  if(layer STREQUAL "zkernel")
    set(headers <filesystem> <fstream> <optional> <set> <thread> <utility>
        ${PROJECT_SOURCE_DIR}/zshared/foundation/enums/value_types.h
        ${PROJECT_SOURCE_DIR}/zshared/foundation/errors/error_codes.h
        ${PROJECT_SOURCE_DIR}/zshared/foundation/locations/location_factories.h
        ${PROJECT_SOURCE_DIR}/zshared/foundation/properties/named_properties.h
        ${PROJECT_SOURCE_DIR}/zshared/foundation/properties/property_container.h
        ${PROJECT_SOURCE_DIR}/zshared/foundation/streams/string_stream.h
        ${PROJECT_SOURCE_DIR}/zshared/values/registry/value_registry.h
        ${PROJECT_SOURCE_DIR}/zkernel/access/columns/i_fld_storage.h
        ${PROJECT_SOURCE_DIR}/zkernel/catalog/database/database.h
        ${PROJECT_SOURCE_DIR}/zkernel/catalog/fields/field_imp.h
        ${PROJECT_SOURCE_DIR}/zkernel/catalog/tables/table.h
        ${PROJECT_SOURCE_DIR}/zkernel/startup/kernel_start.h)
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# What the sanitizer build gives a test program beyond the libraries' flags.
function(_zarquine_test_options target)
  if(ZARQUINE_SANITIZE)
    target_compile_options(${target} PRIVATE ${ZARQUINE_SANITIZE_TEST_OPTIMIZE})
    # Tests that look at the sanitizer's own state ask this, not the
    # compiler's mark, which is absent from uninstrumented code.
    target_compile_definitions(${target} PRIVATE ZARQUINE_RUNS_UNDER_ASAN=1)
    if(NOT ZARQUINE_SANITIZE_TEST_CODE)
      target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endif()
  endif()
endfunction()

# zarquine_add_test(<name> LIBS <libs...> [CASES_PER_SHARD <n>] [UNITY_BATCH <n>]): one GoogleTest
# program made of every .cpp below the calling folder (but those below a
# sub-folder with a CMakeLists.txt of its own: that is a program of its own, the
# tests of a topic that joined the folder's), registered with CTest as
# shards of about n cases each (ZARQUINE_CASES_PER_SHARD unless given; a
# program of heavy cases asks for smaller shards). See TestShards.cmake. The
# shard list is made when the program is linked; until then CTest runs a
# placeholder that fails. Its units hold ZARQUINE_UNITY_TEST_BATCH sources
# unless UNITY_BATCH says otherwise (sources whose file-local names meet).
function(zarquine_add_test name)
  cmake_parse_arguments(ARG "" "CASES_PER_SHARD;UNITY_BATCH" "LIBS" ${ARGN})
  if(NOT ARG_CASES_PER_SHARD)
    set(ARG_CASES_PER_SHARD ${ZARQUINE_CASES_PER_SHARD})
  endif()
  if(NOT ARG_UNITY_BATCH)
    set(ARG_UNITY_BATCH ${ZARQUINE_UNITY_TEST_BATCH})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS nested)
    get_filename_component(dir ${list} DIRECTORY)
    string(LENGTH "${dir}/" length)
    foreach(src IN LISTS srcs)
      string(SUBSTRING "${src}" 0 ${length} head)
      if(head STREQUAL "${dir}/")
        list(REMOVE_ITEM srcs ${src})
      endif()
    endforeach()
  endforeach()
  if(NOT srcs)
    return()
  endif()
  foreach(lib ${ARG_LIBS})
    if(NOT TARGET ${lib})
      message(STATUS "${name}: skipped until ${lib} has sources")
      return()
    endif()
  endforeach()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The kernel's interfaces only for the kernel's own tests: a test of a lower
  # layer may declare names the kernel declares too.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/zkernel(/|$)")
    set(layer zkernel)
  else()
    set(layer zshared)
  endif()
  _zarquine_test_options(${name})
  # A dependency's flags (a definition such as _REENTRANT) make the shared
  # header unusable: a program that links one gets a header of its own.
  list(FILTER ARG_LIBS INCLUDE REGEX "^dep::")
  if(ARG_LIBS)
    _zarquine_test_precompile(${name} ${layer})
  else()
    _zarquine_test_headers(${layer})
    set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM _zarquine_test_headers_${layer})
  endif()
  _zarquine_unity(${name} ${ARG_UNITY_BATCH})
  set_property(TARGET ${name} PROPERTY ZARQUINE_CASES_PER_SHARD ${ARG_CASES_PER_SHARD})
  _zarquine_add_shards(${name} ${name} "")
endfunction()

# zarquine_add_test_run(<program> <run> ENVIRONMENT <VAR=value...>): the test
# program made by zarquine_add_test runs once more, as shards of its own named
# <program>:<run>/..., with the given environment. Does nothing when the
# program was skipped.
function(zarquine_add_test_run program run)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  if(NOT TARGET ${program})
    return()
  endif()
  if(NOT ARG_ENVIRONMENT)
    message(FATAL_ERROR "zarquine_add_test_run(${program} ${run}): no ENVIRONMENT given")
  endif()
  _zarquine_add_shards(${program} "${program}:${run}" "${ARG_ENVIRONMENT}")
endfunction()

# Registers <name>'s shards of <program>: a step after linking lists the cases
# (TestShards.cmake) and CTest includes the list it writes.
function(_zarquine_add_shards program name environment)
  get_property(cases_per_shard TARGET ${program} PROPERTY ZARQUINE_CASES_PER_SHARD)
  string(MAKE_C_IDENTIFIER ${name} file_name)
  set(shards_file ${CMAKE_CURRENT_BINARY_DIR}/${file_name}_shards.cmake)
  # The list crosses the command line joined by '|', which no variable setting holds.
  list(PREPEND environment "ZARQUINE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  string(REPLACE ";" "|" environment "${environment}")
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D NAME=${name} -D OUTPUT=${shards_file}
            -D CASES_PER_SHARD=${cases_per_shard} -D ENVIRONMENT=${environment}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestShards.cmake
    BYPRODUCTS ${shards_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${file_name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${shards_file}]==])\n"
    "  include([==[${shards_file}]==])\n"
    "else()\n"
    "  add_test([==[${name}/not-built]==] [==[${program}-was-not-built]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# About how many test cases one CTest entry runs (-D to change).
if(NOT DEFINED ZARQUINE_CASES_PER_SHARD)
  set(ZARQUINE_CASES_PER_SHARD 128)
endif()

option(ZARQUINE_UNITY "Compile neighbouring sources of a library or test program as one unit" ON)
set(ZARQUINE_UNITY_BATCH 16 CACHE STRING "How many sources one unit of a unity build holds")
# A test unit's time is mostly its own code, so larger units cost little more
# each, and every unit fewer saves parsing and making the shared inline code.
set(ZARQUINE_UNITY_TEST_BATCH 32 CACHE STRING "How many sources one unit of a test program holds")
