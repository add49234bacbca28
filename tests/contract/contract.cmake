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
  add_test(NAME contract.${build}
    COMMAND ${E2E_ENV} run ${E2E_WORK}/wine ${loader} ${dir}/testbin/contract_tests.exe)
  # The rows' scratch folders and keys are their own, but the prefix's
  # profile is shared: one Wine user at a time.
  set_tests_properties(contract.${build} PROPERTIES
    FIXTURES_REQUIRED e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 300 LABELS contract ${skip})
endforeach()
