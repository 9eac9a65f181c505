# Precompiled headers. Nearly every source of the program and of its tests includes JUCE's
# module headers, and parsing them again often costs more than compiling the rest of the source.
# Each group of targets with identical compile flags shares one precompiled header, built once
# per build folder:
#   quarvel_app        JUCE's headers; the program and the benchmarks reuse it
#   quarvel_testmain   the same plus GoogleTest; every app test binary reuses it
# A target reusing a header must be compiled with the same options and definitions as its owner,
# or GCC ignores the header (and -Winvalid-pch, which CMake adds, says so).
# The measurement library and its tests stay out: they do not use JUCE.
option(QUARVEL_PCH "Precompile the JUCE and GoogleTest headers" ON)

# The headers as the sources include them. JUCE's pull in nearly all of the standard library.
# juce_gui_extra is left out: few sources use it, and every module more makes the header that each
# source has to load bigger.
set(QUARVEL_PCH_HEADERS <juce_gui_basics/juce_gui_basics.h>)

# ccache can see neither the macros inside a precompiled header nor whether it expands __TIME__;
# it caches compiles that use one only when told that neither matters (its "sloppiness"), added
# here to whatever the user's own configuration already allows. The header is written just before
# the sources that use it, which ccache would otherwise take for a file changing under its feet
# and look up the slow way, or not at all. And it hashes every header each source reads: its inode
# cache hashes the large precompiled one once per build instead of once per source.
if(QUARVEL_PCH AND CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL CCACHE_PROGRAM)
  execute_process(COMMAND ${CCACHE_PROGRAM} --get-config sloppiness
                  OUTPUT_VARIABLE sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE " " "" sloppiness "${sloppiness}")
  string(REPLACE "," ";" sloppiness "${sloppiness}")
  list(APPEND sloppiness pch_defines time_macros include_file_mtime include_file_ctime)
  list(REMOVE_DUPLICATES sloppiness)
  list(REMOVE_ITEM sloppiness "")
  string(REPLACE ";" "," sloppiness "${sloppiness}")
  set(ccache_env CCACHE_SLOPPINESS=${sloppiness})
  execute_process(COMMAND ${CCACHE_PROGRAM} --version OUTPUT_VARIABLE version ERROR_QUIET)
  if(version MATCHES "version ([0-9]+\\.[0-9]+)" AND CMAKE_MATCH_1 VERSION_GREATER_EQUAL 4.7)
    list(APPEND ccache_env CCACHE_INODECACHE=true)
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${ccache_env} ${CCACHE_PROGRAM})
endif()

# quarvel_precompile_headers(<target> [GTEST]): <target> owns a precompiled header of JUCE's
# headers, with GoogleTest's added when GTEST is given.
function(quarvel_precompile_headers target)
  cmake_parse_arguments(P "GTEST" "" "" ${ARGN})
  if(NOT QUARVEL_PCH)
    return()
  endif()
  set(headers ${QUARVEL_PCH_HEADERS})
  if(P_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# quarvel_reuse_precompiled_headers(<target> <owner>): compiles <target> with <owner>'s header.
function(quarvel_reuse_precompiled_headers target owner)
  if(QUARVEL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
