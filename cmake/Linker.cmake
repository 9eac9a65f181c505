# Link with lld when it is installed: the suite links dozens of test programs against JUCE, and
# lld does each in about half the time of the default linker. Without it the default one is used.
include(CheckLinkerFlag)
option(QUARVEL_USE_LLD "Link with lld when the compiler can use it" ON)
if(QUARVEL_USE_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" QUARVEL_HAVE_LLD)
  if(QUARVEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
