# lld links the libraries and the test programs in a fraction of the default
# linker's time; the default one serves where lld is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZARQUINE_HAVE_LLD)
if(ZARQUINE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
