foreach(check pe-type gui-subsystem system-dlls-only resources dpi-aware)
  add_test(NAME shipped_exe.${check}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/static/check-exe.sh ${WIN32_BUILD_DIR}/Uninstall.exe ${check})
  set_tests_properties(shipped_exe.${check} PROPERTIES TIMEOUT 60)
endforeach()

add_test(NAME analysis.clang_tidy COMMAND ${CMAKE_SOURCE_DIR}/tests/static/tidy.sh ${WIN64_BUILD_DIR})
add_test(NAME analysis.cppcheck COMMAND ${CMAKE_SOURCE_DIR}/tests/static/cppcheck.sh)
set_tests_properties(analysis.clang_tidy analysis.cppcheck PROPERTIES TIMEOUT 900)
