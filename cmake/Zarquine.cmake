# Helpers shared by the deliverables and the tests.

# zarquine_add_sources(<target> [DIR <dir>]): adds every .cpp below the calling
# folder (or <dir>) to <target>. Subsystem folders call this from their own
# CMakeLists.txt, so a new file needs no edit of the build.
function(zarquine_add_sources target)
  cmake_parse_arguments(ARG "" "DIR" "" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  target_sources(${target} PRIVATE ${srcs})
endfunction()

# zarquine_add_subsystems(): add_subdirectory for each child folder that has a
# CMakeLists.txt.
macro(zarquine_add_subsystems)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# zarquine_add_test(<name> LIBS <libs...>): one GoogleTest program made of every
# .cpp below the calling folder, registered with CTest.
function(zarquine_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ZARQUINE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
include(GoogleTest)
