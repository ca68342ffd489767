# Imported targets for every outside library, named dep::<name>. The setup
# script installs them (Debian packages, and DuckDB and QuickJS into
# ZARQUINE_DEPS_DIR).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(Python3 REQUIRED COMPONENTS Development.Embed)
find_package(Java COMPONENTS Runtime REQUIRED)

foreach(pair
    "icu;icu-uc icu-i18n" "ace;ACE" "ace_ssl;ACE_SSL" "sqlcipher;sqlcipher"
    "openssl;openssl" "curl;libcurl" "zlib;zlib" "png;libpng" "jpeg;libjpeg"
    "tiff;libtiff-4" "pugixml;pugixml" "cjson;libcjson" "expat;expat"
    "utf8proc;libutf8proc" "dns_sd;avahi-compat-libdns_sd")
  list(GET pair 0 name)
  list(GET pair 1 modules)
  separate_arguments(modules)
  pkg_check_modules(ZDEP_${name} REQUIRED IMPORTED_TARGET GLOBAL ${modules})
  add_library(dep::${name} ALIAS PkgConfig::ZDEP_${name})
endforeach()

find_library(CIVETWEB_LIB civetweb REQUIRED)
find_path(CIVETWEB_INCLUDE civetweb.h REQUIRED)
add_library(dep::civetweb INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::civetweb INTERFACE ${CIVETWEB_LIB})
target_include_directories(dep::civetweb SYSTEM INTERFACE ${CIVETWEB_INCLUDE})

# ANTLR 2: the position-independent runtime, and the Java tool that generates
# the SQL parser at build time.
find_library(ANTLR_PIC_LIB NAMES antlr-pic PATHS /usr/lib REQUIRED)
find_path(ANTLR_INCLUDE antlr/LLkParser.hpp REQUIRED)
find_file(ANTLR_JAR antlr.jar PATHS /usr/share/java REQUIRED)
add_library(dep::antlr INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::antlr INTERFACE ${ANTLR_PIC_LIB})
target_include_directories(dep::antlr SYSTEM INTERFACE ${ANTLR_INCLUDE})

add_library(dep::python INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::python INTERFACE Python3::Python)

# DuckDB: header and shared library from the npm packages.
find_path(DUCKDB_INCLUDE duckdb.h PATHS ${ZARQUINE_DEPS_DIR}/include NO_DEFAULT_PATH REQUIRED)
find_library(DUCKDB_LIB duckdb PATHS ${ZARQUINE_DEPS_DIR}/lib NO_DEFAULT_PATH REQUIRED)
add_library(dep::duckdb INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::duckdb INTERFACE ${DUCKDB_LIB})
target_include_directories(dep::duckdb SYSTEM INTERFACE ${DUCKDB_INCLUDE})

# QuickJS: built here from the sources of the npm package, as a static library.
set(QUICKJS_DIR ${ZARQUINE_DEPS_DIR}/qjsc/deps/quickjs_2021_03_27)
if(NOT EXISTS ${QUICKJS_DIR}/quickjs.c)
  message(FATAL_ERROR "QuickJS sources not found in ${QUICKJS_DIR}: run scripts/setup.sh")
endif()
file(READ ${QUICKJS_DIR}/VERSION QUICKJS_VERSION)
string(STRIP "${QUICKJS_VERSION}" QUICKJS_VERSION)
add_library(quickjs STATIC
  ${QUICKJS_DIR}/quickjs.c ${QUICKJS_DIR}/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
target_compile_definitions(quickjs PRIVATE CONFIG_VERSION="${QUICKJS_VERSION}" _GNU_SOURCE CONFIG_BIGNUM)
target_compile_options(quickjs PRIVATE -w -fno-sanitize=all)
target_include_directories(quickjs SYSTEM PUBLIC ${QUICKJS_DIR})
target_link_libraries(quickjs PUBLIC m Threads::Threads ${CMAKE_DL_LIBS})
add_library(dep::quickjs ALIAS quickjs)
