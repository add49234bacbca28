# The host build: unit tests on the in-memory platform, and the registration
# of every other check (Wine end-to-end, the shipped exe's static checks,
# analysers) so that one ctest run reports them all.
enable_testing()
set(WIN32_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH "Build folder of the shipped i686 exe")
set(WIN64_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH "Build folder of the x86-64 exe the Wine tests run")

include(${CMAKE_SOURCE_DIR}/tests/unit/unit.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/tests/e2e/register.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/tests/static/register.cmake OPTIONAL)
