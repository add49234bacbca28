# The in-memory platform: links in place of src/platform/win32 for host
# builds (unit tests, fuzz targets).
if(NOT TARGET fakeplatform)
  add_library(fakeplatform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FakePlatform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FakeToolkit.cpp)
  target_include_directories(fakeplatform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(fakeplatform PUBLIC trovamix_common)
endif()
