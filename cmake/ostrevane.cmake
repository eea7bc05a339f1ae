# One static library per engine folder. A library links only to the layers
# below it (docs/architecture.md draws them); the layering check in
# tests/tools reads every include and fails on one that goes upward.
function(ostrevane_library name)
  add_library(${name} STATIC ${ARGN})
endfunction()

# Links a program to engine libraries and to the platform back end it runs
# on (sdl or headless). Every engine library reaches the platform through
# platform_api, which resolves to the back end named here.
function(ostrevane_link target backend)
  set_property(TARGET ${target} PROPERTY OSTREVANE_BACKEND ${backend})
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# What every test program is compiled with. Under the sanitizers the test
# sources build at -O1 (the engine they test stays at the build's level):
# their instrumented GoogleTest code is most of the test build's cost, and
# -O1 is the level the sanitizers are meant for.
function(ostrevane_test_flags target)
  if(OSTREVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# GoogleTest comes from one precompiled header (tests/CMakeLists.txt's
# test_pch), reused by every program whose flags agree with it; a program
# given options of its own (OWN_PCH) precompiles its own.
function(ostrevane_test_pch target own)
  if(own)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  elseif(TARGET test_pch)
    target_precompile_headers(${target} REUSE_FROM test_pch)
  endif()
endfunction()

# Registers a test program's tests with CTest under its folder's label,
# named as GoogleTest names them (a parameterised test by its suite, test
# and row name, without the printed type or value), so that CTest can
# keep each one's time. Tests matching the GoogleTest filter SLOW also
# carry the label `slow`, which a developer may leave out locally
# (ctest -LE slow); CI runs everything.
# The program and its filter join the list that tests/CMakeLists.txt writes
# for runs of each program whole (scripts/test_whole.sh).
function(ostrevane_discover name label slow)
  set_property(GLOBAL APPEND PROPERTY OSTREVANE_TEST_PROGRAMS "$<TARGET_FILE:${name}>\t${slow}")
  if(slow)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_TYPES NO_PRETTY_VALUES
                         TEST_FILTER "-${slow}" PROPERTIES LABELS ${label})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_TYPES NO_PRETTY_VALUES
                         TEST_FILTER "${slow}" TEST_LIST ${name}_SLOW_TESTS)
    # Two labels cannot pass through the discovery's properties; a file
    # CTest reads after the discovered list sets them.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow_labels.cmake)
    file(WRITE ${labels_file}
         "foreach(t IN LISTS ${name}_SLOW_TESTS)\n"
         "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${label};slow\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_TYPES NO_PRETTY_VALUES
                         PROPERTIES LABELS ${label})
  endif()
endfunction()

# About how long the longest tests of a program take (seconds under the
# sanitizers, at rest), by a regular expression on their names: CTest starts
# the costliest first, so that none is left running alone at the end, also
# in a fresh build that has no times of its own yet.
# Usage: ostrevane_test_costs(NAME REGEX SECONDS [REGEX SECONDS]...)
function(ostrevane_test_costs name)
  set(body "foreach(t IN LISTS ${name}_TESTS ${name}_SLOW_TESTS)\n")
  set(keyword if)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs regex cost)
    string(APPEND body "  ${keyword}(t MATCHES \"${regex}\")\n"
                       "    set_tests_properties(\"\${t}\" PROPERTIES COST ${cost})\n")
    set(keyword elseif)
  endwhile()
  string(APPEND body "  endif()\nendforeach()\n")
  set(costs_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake)
  file(WRITE ${costs_file} "${body}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${costs_file})
endfunction()

# One test program per tested folder; every test carries the folder's label.
# Usage: ostrevane_test(NAME LABEL [OWN_PCH] [SLOW gtest-filter] SOURCES...)
function(ostrevane_test name label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OWN_PCH" "SLOW" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  ostrevane_link(${name} headless app fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  ostrevane_test_flags(${name})
  ostrevane_test_pch(${name} ${arg_OWN_PCH})
  ostrevane_discover(${name} ${label} "${arg_SLOW}")
endfunction()

# A fuzz target: a source defining LLVMFuzzerTestOneInput (and optionally
# ostrevane_fuzz_seeds). Built with clang it is a libFuzzer program; with
# any other compiler it links the replay driver, which runs the seeds and a
# fixed number of deterministic mutations of them, and CTest runs it.
function(ostrevane_fuzz name label)
  add_executable(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY OSTREVANE_FUZZ_TARGETS ${name})
  ostrevane_link(${name} headless app fixtures)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # Writes the fixtures' seeds into the corpus folders given to the run.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_seed_dump.cpp)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_replay.cpp)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
  endif()
endfunction()

# A test program for the SDL back end itself: it runs on SDL's dummy drivers
# (tests/platform/sdl_dummy_drivers.cpp sets them at start).
# Usage: ostrevane_sdl_test(NAME LABEL [OWN_PCH] [SLOW gtest-filter] SOURCES...)
function(ostrevane_sdl_test name label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OWN_PCH" "SLOW" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/tests/platform/sdl_dummy_drivers.cpp)
  ostrevane_link(${name} sdl app fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  ostrevane_test_flags(${name})
  ostrevane_test_pch(${name} ${arg_OWN_PCH})
  ostrevane_discover(${name} ${label} "${arg_SLOW}")
endfunction()
