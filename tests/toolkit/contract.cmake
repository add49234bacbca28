# The toolkit contract (included from tests/host.cmake): its rows run on the
# in-memory toolkit inside the unit tests, and on the real one under Wine
# inside the toolkit's tests (toolkit.win64, toolkit.win32; CMakeLists.txt).
if(NOT TARGET unit_tests)
  message(FATAL_ERROR "the toolkit contract's rows on the fake run inside unit_tests, which is not defined")
endif()
target_sources(unit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ToolkitContract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeToolkitFixture.cpp)
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
