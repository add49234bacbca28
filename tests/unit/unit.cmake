# Unit tests: the program's units over the in-memory platform.
option(SANITIZE "Build the unit tests with AddressSanitizer and UBSan" OFF)

find_package(GTest REQUIRED)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/../fake/fake.cmake)

add_executable(unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/CatalogSettingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorReportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeBoundsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestHeap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppDataPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveFolderTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UninstallActionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunRuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafePathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryReadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConversionTest.cpp)
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(unit_tests PRIVATE trovamix_units fakeplatform GTest::gmock GTest::gtest GTest::gtest_main)

# The sanitizers find faults; the reports name functions, which is enough
# to find them again: at -O1 and without debug information this build takes
# well under half the time.
if(SANITIZE)
  set(_unit_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  foreach(_target trovamix_common trovamix_units fakeplatform unit_tests)
    target_compile_options(${_target} PRIVATE ${_unit_sanitize} -O1 -g0)
    target_link_options(${_target} PRIVATE ${_unit_sanitize})
  endforeach()
endif()

# Each case an entry of its own with a bound on time; the fake bounds what
# it keeps (FakePlatform.h), so a case that runs away fails at once instead
# of filling the machine, or at this bound.
gtest_discover_tests(unit_tests TEST_PREFIX "unit." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
