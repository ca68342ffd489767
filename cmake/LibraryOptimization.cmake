# The optimised build compiles the system's libraries at -O3. The statements'
# hot paths run through many small helpers and getters that -O2 leaves out of
# line; -O3 inlines them and keeps their callers' loops tighter, which takes
# about 4 to 6 % off the instructions of each short statement and of each row
# a bulk INSERT adds, and fewer code cache lines are fetched, for about 2 %
# more compile time. The programs and tests keep the build type's level:
# their time is spent in the libraries. Link-time optimisation gave the
# statements nothing on top of the unity units and made every relink of the
# kernel take minutes; the sanitizer builds keep their own levels.
#
# A short statement also runs through several hundred functions strewn over
# megabytes of code, each on cache lines and pages of its own. The optimised
# build gives every function a section of its own, and lld places a caller
# and the callees hot_calls.txt says it calls most side by side, the hottest
# runs first: a text point SELECT then fetches its code from a compact run,
# and takes about a quarter less time. scripts/hot_calls.py remakes the list
# from profiles of the SQL benchmark; a name the code no longer has is passed
# over.
set(ZARQUINE_HOT_CALLS ${CMAKE_CURRENT_LIST_DIR}/hot_calls.txt)
function(_zarquine_optimize_library target)
  if(ZARQUINE_SANITIZE OR ZARQUINE_TSAN)
    return()
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
  if(ZARQUINE_HAVE_LLD)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-ffunction-sections>)
    target_link_options(${target} PRIVATE
      "$<$<CONFIG:RelWithDebInfo>:LINKER:--call-graph-ordering-file=${ZARQUINE_HOT_CALLS},--no-warn-symbol-ordering>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZARQUINE_HOT_CALLS})
  endif()
endfunction()
