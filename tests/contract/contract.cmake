# The platform contract (included from tests/host.cmake): its rows run on the
# fake inside the unit tests, and on the real Win32 layer under Wine, one
# ctest test per build (contract.win64, contract.win32), registered with the
# other Windows test programs in tests/e2e/register.cmake.
if(NOT TARGET unit_tests)
  message(FATAL_ERROR "the contract's rows on the fake run inside unit_tests, which is not defined")
endif()
target_sources(unit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlatformContract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeFixture.cpp)
