# -DQUARVEL_FUZZ=ON (with CC=clang CXX=clang++): a build folder of the libFuzzer targets alone
# (tests/fuzz). It compiles only the parsers they drive and the JUCE modules those need
# (juce_core, juce_events, juce_data_structures, juce_graphics), not the program, the tests or
# the rest of JUCE.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUARVEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
find_package(JUCE CONFIG REQUIRED)

# Our parsers: every check at once, and coverage for the fuzzer to steer by.
set(QUARVEL_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -g)
# JUCE: coverage and AddressSanitizer, so that the XML reader and inflate are explored and their
# memory checked; its undefined behaviour is not ours to judge here. Without debug information
# and at -O1 its large sources compile in a fraction of the time; a report still names the
# function.
set(QUARVEL_FUZZ_JUCE_FLAGS -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -O1 -g0)

add_library(juce_fuzz_modules STATIC)
target_link_libraries(juce_fuzz_modules
  PRIVATE juce::juce_graphics juce::juce_data_structures
  PUBLIC  juce::juce_recommended_config_flags)
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  target_link_libraries(juce_fuzz_modules PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_compile_definitions(juce_fuzz_modules PUBLIC
  JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_STANDALONE_APPLICATION=1 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_compile_options(juce_fuzz_modules PRIVATE ${QUARVEL_FUZZ_JUCE_FLAGS})
target_include_directories(juce_fuzz_modules SYSTEM INTERFACE $<TARGET_PROPERTY:juce_fuzz_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_fuzz_modules INTERFACE $<TARGET_PROPERTY:juce_fuzz_modules,COMPILE_DEFINITIONS>)
target_link_libraries(juce_fuzz_modules PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# quarvel_add_fuzzer(<name> SOURCES ... [LIBS ...]): one libFuzzer executable.
function(quarvel_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE ${QUARVEL_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
