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

# One test program per tested folder; every test carries the folder's label.
function(ostrevane_test name label)
  add_executable(${name} ${ARGN})
  ostrevane_link(${name} headless app fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS ${label})
endfunction()

# A fuzz target: a source defining LLVMFuzzerTestOneInput (and optionally
# ostrevane_fuzz_seeds). Built with clang it is a libFuzzer program; with
# any other compiler it links the replay driver, which runs the seeds and a
# fixed number of deterministic mutations of them, and CTest runs it.
function(ostrevane_fuzz name label)
  add_executable(${name} ${ARGN})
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
function(ostrevane_sdl_test name label)
  add_executable(${name} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/platform/sdl_dummy_drivers.cpp)
  ostrevane_link(${name} sdl app fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS ${label})
endfunction()
