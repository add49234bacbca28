# The platform contract (included from tests/host.cmake): its rows run on the
# fake inside the unit tests, and on the real Win32 layer under Wine, one
# ctest test per build: contract.win64 under wine64, contract.win32 (the
# shipped word size) under the 32-bit loader. Both use the e2e tests' Wine
# environment fixture. A kernel that refuses 32-bit programs reports
# contract.win32 as skipped, saying so; anything else missing fails.
if(NOT TARGET unit_tests)
  message(FATAL_ERROR "the contract's rows on the fake run inside unit_tests, which is not defined")
endif()
target_sources(unit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlatformContract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeFixture.cpp)

# The rows' scratch folders and keys are their own, but the prefix's profile
# is shared: one Wine user at a time.
wine_test(contract.<BUILD> "" ${E2E_WORK}/wine 300 contract contract_tests.exe)
