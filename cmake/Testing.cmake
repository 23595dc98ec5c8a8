# GoogleTest from the sources Debian's googletest package installs, and the
# glue that runs Windows tests under Wine.
if(NOT BUILD_TESTING)
  return()
endif()

set(AP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(EXISTS ${AP_GTEST_SOURCE}/CMakeLists.txt)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${AP_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)  # an installed GoogleTest, as MSYS2 and vcpkg provide
endif()
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  # A Wine prefix of this build tree's own, made once by the first test that runs.
  set(AP_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  # Wine maps file names to the Unix side through the locale, so it runs under
  # a UTF-8 one whatever the caller's: C.UTF-8 is built into Debian's C
  # library and exists even on a minimal system.
  set(AP_TEST_ENVIRONMENT
      LC_ALL=C.UTF-8
      WINEPREFIX=${AP_WINEPREFIX}
      WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=")
  add_test(NAME wine_prefix
           COMMAND ${CMAKE_COMMAND} -E env ${AP_TEST_ENVIRONMENT}
                   sh ${PROJECT_SOURCE_DIR}/scripts/make-wine-prefix.sh --for-tests)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
endif()

# ap_add_gtest(name SOURCES... LIBRARIES...): one test program.
# Natively every test case is its own CTest test; under Wine, where each start
# of a process costs seconds, the program runs once with all its cases.
function(ap_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${AP_WARNINGS})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    ap_wine_test(${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# Marks a test as one that runs under Wine: its environment and the shared prefix.
function(ap_wine_test name)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${AP_TEST_ENVIRONMENT}"
      FIXTURES_REQUIRED wine
      TIMEOUT 600)
  endif()
endfunction()
