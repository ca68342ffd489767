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

# zarquine_add_library(<name> LIBS <libs...>): a shared library of every source
# below the calling folder; nothing is made while the folder has no source.
function(zarquine_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zarquine_add_test(<name> LIBS <libs...> [CASES_PER_SHARD <n>]): one GoogleTest
# program made of every .cpp below the calling folder, registered with CTest as
# shards of about n cases each (ZARQUINE_CASES_PER_SHARD unless given; a
# program of heavy cases asks for smaller shards). See TestShards.cmake. The
# shard list is made when the program is linked; until then CTest runs a
# placeholder that fails.
function(zarquine_add_test name)
  cmake_parse_arguments(ARG "" "CASES_PER_SHARD" "LIBS" ${ARGN})
  if(NOT ARG_CASES_PER_SHARD)
    set(ARG_CASES_PER_SHARD ${ZARQUINE_CASES_PER_SHARD})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
  set(shards_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D NAME=${name} -D OUTPUT=${shards_file}
            -D CASES_PER_SHARD=${ARG_CASES_PER_SHARD} -D ENVIRONMENT=ZARQUINE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp
            -P ${PROJECT_SOURCE_DIR}/cmake/TestShards.cmake
    BYPRODUCTS ${shards_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${shards_file}]==])\n"
    "  include([==[${shards_file}]==])\n"
    "else()\n"
    "  add_test([==[${name}/not-built]==] [==[${name}-was-not-built]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
# About how many test cases one CTest entry runs (-D to change).
if(NOT DEFINED ZARQUINE_CASES_PER_SHARD)
  set(ZARQUINE_CASES_PER_SHARD 128)
endif()
