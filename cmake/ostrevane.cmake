# One static library per engine folder; each adds itself to the engine's link group.
function(ostrevane_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY OSTREVANE_ENGINE_LIBS ${name})
endfunction()

# One test program per tested folder; every test carries the folder's label.
function(ostrevane_test name label)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ostrevane_engine platform_headless fixtures
                        GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS ${label})
endfunction()
