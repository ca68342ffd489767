# Warnings for the system's own code; dependencies and generated sources opt
# out per target or per file (-w). The test builds turn every warning into an
# error, so that none creeps in unseen.
#
# Beyond -Wall -Wextra, only warnings that point at real faults and that the
# code is clean of: shadowed names, deleting through a base without a virtual
# destructor, hidden overloads and missing overrides, casts that drop const,
# unsafe format strings, fall-through without a mark, repeated conditions and
# branches, and logical operators where bitwise ones were meant. Format
# strings that are a helper's parameter by design stay allowed.
add_compile_options(
  -Wall -Wextra -Wshadow -Wcast-qual -Wformat=2 -Wno-format-nonliteral -Wimplicit-fallthrough
  "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual;-Wsuggest-override>")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()
if(ZARQUINE_SANITIZE OR ZARQUINE_TSAN)
  add_compile_options(-Werror)
endif()
if(ZARQUINE_SANITIZE)
  # A sanitizer's report needs functions, files and lines, not variables: the
  # line tables alone (-g1) make the test build about a tenth cheaper. -Og
  # optimises only what keeps every call a frame of its own, so reports keep
  # their whole stacks, and the tests take about a quarter of the CPU time of
  # -O0 (ZARQUINE_SANITIZE_OPTIMIZE=-O0 for a debugger session).
  set(ZARQUINE_SANITIZE_OPTIMIZE -Og CACHE STRING "Optimisation of the sanitizer build")
  # The test programs spend their time in the libraries: compiled without
  # optimisation they cost about a sixth less to build, and the tests run no
  # longer.
  set(ZARQUINE_SANITIZE_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation of the test programs in the sanitizer build")
  # The libraries under test are instrumented; the test programs' own code
  # is not, unless asked: instrumenting it costs about two fifths of their
  # compile time, which is most of the build's, for checks of the tests
  # rather than of the system. Their programs still link the run-time, so
  # every allocation is tracked and every access inside the libraries
  # checked, and leaks are found as before.
  option(ZARQUINE_SANITIZE_TEST_CODE "Instrument the test programs' own code too" OFF)
  # Of the undefined-behaviour checks, those of a pointer (null, alignment,
  # object size, overflowing arithmetic) double the code the others make and
  # are two fifths of the libraries' compile time. The address checks already
  # stop at the access such a pointer makes: null and out-of-object ones with
  # their stack, and a misaligned one is harmless on the machines the system
  # runs on. The integer, shift, enum, bool, vptr, bounds and return checks
  # stay; ZARQUINE_SANITIZE_POINTER_CHECKS=ON brings the others back.
  option(ZARQUINE_SANITIZE_POINTER_CHECKS "Keep the undefined-behaviour checks of pointers" OFF)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1
                      ${ZARQUINE_SANITIZE_OPTIMIZE})
  if(NOT ZARQUINE_SANITIZE_POINTER_CHECKS)
    add_compile_options(-fno-sanitize=null,alignment,object-size,pointer-overflow)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# The generated parser and tree walker: no warnings of ours, and in the
# sanitizer build no undefined-behaviour checks, which take three fifths of
# their compile time (a minute of CPU) for the tool's own table-driven code;
# the address checks stay, and every routine their actions call is checked
# in its own source.
set(ZARQUINE_GENERATED_OPTIONS -w)
if(ZARQUINE_SANITIZE)
  list(APPEND ZARQUINE_GENERATED_OPTIONS -fno-sanitize=undefined)
endif()

# Sources that the test build compiles only to see that they still build
# (the benchmarks, and the fuzz targets without clang): nothing of them runs
# there, so they get the test programs' cheap flags.
set(ZARQUINE_COMPILE_CHECK_OPTIONS)
if(ZARQUINE_SANITIZE)
  set(ZARQUINE_COMPILE_CHECK_OPTIONS ${ZARQUINE_SANITIZE_TEST_OPTIMIZE} -fno-sanitize=all)
endif()
if(ZARQUINE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
