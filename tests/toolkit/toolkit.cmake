# The window toolkit's tests (included from tests/host.cmake), one ctest test
# per build under Wine: toolkit.win64, and toolkit.win32 (the shipped word
# size), which a kernel that refuses 32-bit programs reports as skipped.
# They use the e2e tests' Wine environment (tests/e2e/register.cmake).
if(NOT DEFINED E2E_ENV)
  message(FATAL_ERROR "the toolkit's tests run in the e2e tests' Wine environment, which is not registered")
endif()
# Its windows share the desktop with the e2e cases: one at a time.
wine_test(toolkit.<BUILD> "" ${E2E_WORK}/wine 120 toolkit toolkit_tests.exe)
