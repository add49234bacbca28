# The host build: unit tests on the in-memory platform, and the registration
# of every other check (the unit tests again under sanitizers, fuzz targets,
# Wine end-to-end, the platform contract, the shipped exe's static checks,
# analysers) so that one ctest run reports them all. A suite whose file is
# missing stops the configuration, and every entry has a time bound.
enable_testing()
set(WIN32_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH "Build folder of the shipped i686 exe")
set(WIN64_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH "Build folder of the x86-64 exe the Wine tests run")
set(SANITIZE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/host-sanitize CACHE PATH "Host build with ASan and UBSan")
set(FUZZ_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/fuzz CACHE PATH "Build folder of the fuzz targets")
set(FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs in a test run")

include(${CMAKE_SOURCE_DIR}/tests/unit/unit.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/register.cmake)
include(${CMAKE_SOURCE_DIR}/tests/static/register.cmake)
include(${CMAKE_SOURCE_DIR}/tests/contract/contract.cmake)

if(NOT SANITIZE)
  # The whole program at once, every case named as it begins: a case that
  # runs away without filling the fake's bounds is the last one named when
  # the bound on time ends the entry.
  add_test(NAME unit_sanitized COMMAND ${SANITIZE_BUILD_DIR}/unit_tests)
  set_tests_properties(unit_sanitized PROPERTIES TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  foreach(target settings registry walk)
    add_test(NAME fuzz.${target}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzz.sh ${FUZZ_BUILD_DIR} ${target} ${FUZZ_SECONDS})
    set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 300)
  endforeach()
endif()

# The entries that keep a core busy all their time (compiling, fuzzing,
# analysing) each take one of the machine's cores as ctest counts them
# (./test gives it a resource file of the machine's cores), so that the
# many that mostly wait run beside them without being starved.
set(_busy unit_sanitized fuzz.settings fuzz.registry fuzz.walk analysis.clang_tidy analysis.cppcheck
    shipped_exe.reproducible win64_exe.reproducible)
foreach(_test IN LISTS _busy)
  if(TEST ${_test})
    set_tests_properties(${_test} PROPERTIES RESOURCE_GROUPS "cores:1")
  endif()
endforeach()

# Every entry registered here has a bound: a hang ends with its name. (The
# unit tests' entries are discovered at build time, each with its bound.)
get_property(_registered DIRECTORY PROPERTY TESTS)
foreach(_test IN LISTS _registered)
  get_test_property(${_test} TIMEOUT _bound)
  if(NOT _bound)
    message(FATAL_ERROR "the test ${_test} has no TIMEOUT")
  endif()
endforeach()
