# The optimised build compiles the system's libraries at -O3. The statements'
# hot paths run through many small helpers and getters that -O2 leaves out of
# line; -O3 inlines them and keeps their callers' loops tighter, which takes
# about 4 to 6 % off the instructions of each short statement and of each row
# a bulk INSERT adds, and fewer code cache lines are fetched, for about 2 %
# more compile time. The programs and tests keep the build type's level:
# their time is spent in the libraries. Link-time optimisation gave the
# statements nothing on top of the unity units and made every relink of the
# kernel take minutes; the sanitizer builds keep their own levels.
function(_zarquine_optimize_library target)
  if(ZARQUINE_SANITIZE OR ZARQUINE_TSAN)
    return()
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
endfunction()
