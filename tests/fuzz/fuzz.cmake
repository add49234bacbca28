# Fuzz targets (libFuzzer, clang only): the program's units over the
# in-memory platform, with AddressSanitizer and UBSan.
include(${CMAKE_SOURCE_DIR}/tests/fake/fake.cmake)
set(_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
target_compile_options(fakeplatform PRIVATE ${_fuzz_flags})
foreach(_name Settings Registry Walk)
  string(TOLOWER ${_name} _lower)
  add_executable(fuzz_${_lower} ${CMAKE_CURRENT_LIST_DIR}/${_name}Fuzz.cpp ${UNIT_SOURCES})
  target_include_directories(fuzz_${_lower} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(fuzz_${_lower} PRIVATE ${_fuzz_flags})
  target_link_options(fuzz_${_lower} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${_lower} PRIVATE fakeplatform)
endforeach()
