# GCC collects its own garbage from a heap of 128 MB on, and again each time
# the heap has doubled since; a unit of this tree allocates 0.5 to 2.5 GB,
# and every collection walks all that the unit has parsed, which took about
# a tenth of each unit's compile time. Collecting only past 512 MB spares
# a library unit every collection and a large test unit half of its
# collecting, for about a sixth more memory at a library unit's peak (0.56
# GB) and a fifteenth at the largest test unit's (1.8 GB); the code made is
# the same. A threshold of 1 GB saved no more. 0 keeps GCC's own threshold,
# for a machine short of memory.
set(ZARQUINE_COMPILER_HEAP_MB 512 CACHE STRING "Heap size (MB) below which GCC collects no garbage; 0: GCC's own")
if(ZARQUINE_COMPILER_HEAP_MB GREATER 0)
  math(EXPR _heap_kb "${ZARQUINE_COMPILER_HEAP_MB} * 1024")
  add_compile_options("$<$<COMPILE_LANG_AND_ID:C,GNU>:--param=ggc-min-heapsize=${_heap_kb}>"
                      "$<$<COMPILE_LANG_AND_ID:CXX,GNU>:--param=ggc-min-heapsize=${_heap_kb}>")
endif()
