# ccache with paths made relative to the source tree, so that a fresh clone in
# another folder still hits the cache; the compilations that use the
# precompiled headers need the two pch sloppiness settings to be cached, and
# the headers themselves are made afresh in every tree (ccache_launcher.sh).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=include_file_ctime,include_file_mtime,pch_defines,time_macros
      sh ${CMAKE_SOURCE_DIR}/cmake/ccache_launcher.sh ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Source paths that reach messages (an internal error names the file it was
# raised in) relative to the source tree: a user never sees where the program
# was built, and an object cached in one folder reads the same in another.
file(RELATIVE_PATH _source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" _source_from_build "${_source_from_build}")
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -fmacro-prefix-map=${_source_from_build}/=)
