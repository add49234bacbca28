# The window toolkit's tests (included from tests/host.cmake), one ctest test
# per build under Wine: toolkit.win64, and toolkit.win32 (the shipped word
# size), which a kernel that refuses 32-bit programs reports as skipped.
# They use the e2e tests' Wine environment (tests/e2e/register.cmake).
if(NOT DEFINED E2E_ENV)
  message(FATAL_ERROR "the toolkit's tests run in the e2e tests' Wine environment, which is not registered")
endif()
foreach(build win64 win32)
  if(build STREQUAL win32)
    set(dir ${WIN32_BUILD_DIR})
    set(loader --wine32)
    set(skip SKIP_RETURN_CODE 77)
  else()
    set(dir ${WIN64_BUILD_DIR})
    set(loader)
    set(skip)
  endif()
  add_test(NAME toolkit.${build}
    COMMAND ${E2E_ENV} run ${E2E_WORK}/wine ${loader} ${dir}/testbin/toolkit_tests.exe)
  # Its windows share the desktop with the e2e cases: one at a time.
  set_tests_properties(toolkit.${build} PROPERTIES
    FIXTURES_REQUIRED e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 120 LABELS toolkit ${skip})
endforeach()
