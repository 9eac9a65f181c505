find_package(GTest REQUIRED)
include(GoogleTest)

# quarvel_add_gtest(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...])
# One test binary; CTest lists each case through gtest_discover_tests.
function(quarvel_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_LIBS MATCHES "quarvel_testmain")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # SkipOrFail.h: how a test without the rig or the screen skips itself.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  quarvel_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Tests on the loopback sound card or the virtual screen share one rig: run them one at a time.
  set(lock "")
  if("audio" IN_LIST T_LABELS OR "gui" IN_LIST T_LABELS)
    set(lock RESOURCE_LOCK rig)
  endif()
  # Under an emulator (wine) the cases are listed when the tests run, in the test run's
  # environment (its wine prefix), not while building.
  set(discovery_mode POST_BUILD)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery_mode PRE_TEST)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE ${discovery_mode}
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # A list (two labels) does not survive gtest_discover_tests' PROPERTIES: it is split into words
  # and the second label eats the lock. Set labels and lock once the cases are known instead.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\" ${lock})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  # quarvel_tests_<label> builds the binaries of one label only (the ThreadSanitizer run needs
  # just "threads").
  foreach(label IN LISTS T_LABELS)
    if(NOT TARGET quarvel_tests_${label})
      add_custom_target(quarvel_tests_${label})
    endif()
    add_dependencies(quarvel_tests_${label} ${name})
  endforeach()
endfunction()
