# The host build: unit tests on the in-memory platform, and the registration
# of every other check (the unit tests again under sanitizers, fuzz targets,
# Wine end-to-end, the platform and toolkit contracts, the shipped exe's
# static checks, analysers) so that one ctest run reports them all. A suite whose file is
# missing stops the configuration, and every entry has a time bound.
enable_testing()
# The other builds, where their presets put them (CMakePresets.json).
set(WIN32_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win32)
set(WIN64_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win64)
set(SANITIZE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/host-sanitize)
set(FUZZ_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/fuzz)
set(FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs in a test run")

# The entries run the other builds' programs by path: each build is brought
# up to date first (tools/build.sh, which configures it from its preset if
# it is new), so that a ctest run after an edit never tests an old exe. An
# entry that runs a build's programs requires its fixture, built_<build>; a
# build that fails is the entry that says why, and those entries do not run.
foreach(_build win32 win64 host-sanitize fuzz)
  add_test(NAME build.${_build} COMMAND ${CMAKE_SOURCE_DIR}/tools/build.sh ${_build})
  set_tests_properties(build.${_build} PROPERTIES FIXTURES_SETUP built_${_build} TIMEOUT 1200)
endforeach()
set_tests_properties(build.win32 build.win64 PROPERTIES LABELS windows)

include(${CMAKE_SOURCE_DIR}/tests/unit/unit.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/register.cmake)
include(${CMAKE_SOURCE_DIR}/tests/static/register.cmake)
include(${CMAKE_SOURCE_DIR}/tests/contract/contract.cmake)
include(${CMAKE_SOURCE_DIR}/tests/toolkit/contract.cmake)

if(NOT SANITIZE)
  # The whole program at once, every case named as it begins: a case that
  # runs away without filling the fake's bounds is the last one named when
  # the bound on time ends the entry.
  add_test(NAME unit_sanitized COMMAND ${SANITIZE_BUILD_DIR}/unit_tests)
  set_tests_properties(unit_sanitized PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED built_host-sanitize
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  foreach(target settings registry walk)
    add_test(NAME fuzz.${target}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzz.sh ${FUZZ_BUILD_DIR} ${target} ${FUZZ_SECONDS})
    set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED built_fuzz)
  endforeach()
endif()

# The entries that keep a core busy all their time (compiling, fuzzing,
# analysing) each take one of the machine's cores as ctest counts them, so
# that the many that mostly wait run beside them without being starved.
# ctest hands out the resources this file lists: the cores this
# configuration sees (nproc: a taskset's), and the Wine environments
# (tests/e2e/register.cmake), one entry at a time each. The build tree names
# it to ctest itself (CTEST_RESOURCE_SPEC_FILE, written into its
# CTestTestfile.cmake), so that a plain ctest here, or ctest --test-dir,
# hands them out as the presets do.
execute_process(COMMAND nproc OUTPUT_VARIABLE _cores OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/ctest-resources.json)
file(WRITE ${CTEST_RESOURCE_SPEC_FILE}
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"cores\": [{\"id\": \"0\", \"slots\": ${_cores}}], "
  "${E2E_RESOURCES}}]}\n")
set(_busy unit_sanitized fuzz.settings fuzz.registry fuzz.walk analysis.cppcheck
    shipped_exe.reproducible win64_exe.reproducible)
foreach(_test IN LISTS _busy)
  if(TEST ${_test})
    set_tests_properties(${_test} PROPERTIES RESOURCE_GROUPS "cores:1")
  endif()
endforeach()
# clang-tidy checks the sources side by side, on up to four cores.
if(TEST analysis.clang_tidy)
  set(_tidy_cores 4)
  if(_cores LESS _tidy_cores)
    set(_tidy_cores ${_cores})
  endif()
  set_tests_properties(analysis.clang_tidy PROPERTIES RESOURCE_GROUPS "cores:${_tidy_cores}"
                       ENVIRONMENT "JOBS=${_tidy_cores}")
endif()

# Every entry registered here has a bound: a hang ends with its name. (The
# unit tests' entries are discovered at build time, each with its bound.)
get_property(_registered DIRECTORY PROPERTY TESTS)
foreach(_test IN LISTS _registered)
  get_test_property(${_test} TIMEOUT _bound)
  if(NOT _bound)
    message(FATAL_ERROR "the test ${_test} has no TIMEOUT")
  endif()
endforeach()
