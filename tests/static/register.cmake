# The checks of the exes' files (check-exe.py; toolchain-packages.sh), which
# need the Windows builds only (label windows, as the analysers): the shipped
# one's as shipped_exe.<check>, the x86-64 build's, where they apply to it
# too, as win64_exe.<check>. Each build is also built a second time and compared
# byte for byte, and signed with a throwaway certificate (its end-to-end run
# of the signed copy is registered with the Wine tests).
include(${CMAKE_SOURCE_DIR}/cmake/windows-floor.cmake)
set(CHECK_EXE ${CMAKE_SOURCE_DIR}/tests/static/check-exe.py)

# Each build's folder, check prefix, toolchain and header version.
set(_win32 ${WIN32_BUILD_DIR} shipped_exe mingw-i686 32)
set(_win64 ${WIN64_BUILD_DIR} win64_exe mingw-x86_64 64)
foreach(build win32 win64)
  list(GET _${build} 0 dir)
  list(GET _${build} 1 prefix)
  list(GET _${build} 2 toolchain)
  list(GET _${build} 3 bits)
  windows_header_version(${bits} version)
  set(checks
    "floor-header|${version}"
    "imports-on-floor|${WINDOWS_FLOOR_IMPORTS}"
    "time-stamp|${CMAKE_SOURCE_DIR}"
    "resources|${dir}/resources/MAINICON.ico"
    hardened relocations stack-protector compatibility dpi-aware system-dlls-only gui-subsystem)
  if(build STREQUAL win32)
    list(APPEND checks pe-type no-seh)
  endif()
  foreach(check IN LISTS checks)
    string(REPLACE "|" ";" check "${check}")  # the check's name|its argument
    list(GET check 0 name)
    add_test(NAME ${prefix}.${name} COMMAND ${CHECK_EXE} ${dir}/Uninstall.exe ${check})
    set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT 60 LABELS windows FIXTURES_REQUIRED built_${build})
  endforeach()
  add_test(NAME ${prefix}.toolchain-packages
           COMMAND ${CMAKE_SOURCE_DIR}/tests/static/toolchain-packages.sh ${dir}/Uninstall.exe)
  set_tests_properties(${prefix}.toolchain-packages PROPERTIES TIMEOUT 60 LABELS windows FIXTURES_REQUIRED built_${build})
  # Its symbols copy is the exe with symbols, and names a crash's function.
  add_test(NAME ${prefix}.symbols COMMAND ${CMAKE_SOURCE_DIR}/tests/static/symbols.sh ${dir})
  set_tests_properties(${prefix}.symbols PROPERTIES TIMEOUT 60 LABELS windows FIXTURES_REQUIRED built_${build})
  add_test(NAME ${prefix}.reproducible
           COMMAND ${CMAKE_SOURCE_DIR}/tests/static/reproducible.sh ${CMAKE_SOURCE_DIR} ${dir} ${toolchain}
                   ${CMAKE_BINARY_DIR}/repro/${build})
  add_test(NAME ${prefix}.signed
           COMMAND ${CMAKE_SOURCE_DIR}/tests/static/signing.sh ${dir}/Uninstall.exe ${CMAKE_BINARY_DIR}/signed/${build})
  set_tests_properties(${prefix}.reproducible PROPERTIES TIMEOUT 600 LABELS windows FIXTURES_REQUIRED built_${build})
  set_tests_properties(${prefix}.signed PROPERTIES TIMEOUT 120 FIXTURES_SETUP signed_${build} LABELS windows
    FIXTURES_REQUIRED built_${build})
endforeach()

# Each source includes only its own floor and those below, in no cycle.
add_test(NAME analysis.include_floors COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/static/floors.py ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(analysis.include_floors PROPERTIES TIMEOUT 60 LABELS windows)
add_test(NAME analysis.clang_tidy COMMAND ${CMAKE_SOURCE_DIR}/tests/static/tidy.sh ${WIN64_BUILD_DIR})
# Every text file's layout (.editorconfig), and that clang-format leaves the
# sources as they are (.clang-format).
add_test(NAME analysis.layout COMMAND ${CMAKE_SOURCE_DIR}/tests/static/layout.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(analysis.layout PROPERTIES TIMEOUT 60 LABELS windows)
# tools/build.sh as a newcomer meets it, without the compilers and after.
# The release step in a repository of its own.
add_test(NAME tools.release COMMAND ${CMAKE_SOURCE_DIR}/tests/static/release.sh ${CMAKE_SOURCE_DIR}
                                    ${CMAKE_BINARY_DIR}/release)
set_tests_properties(tools.release PROPERTIES TIMEOUT 60 LABELS windows)
add_test(NAME tools.build_script COMMAND ${CMAKE_SOURCE_DIR}/tests/static/build-script.sh ${CMAKE_SOURCE_DIR}
                                         ${CMAKE_BINARY_DIR}/build-script)
set_tests_properties(tools.build_script PROPERTIES TIMEOUT 120 LABELS windows)
add_test(NAME analysis.cppcheck COMMAND ${CMAKE_SOURCE_DIR}/tests/static/cppcheck.sh)
set_tests_properties(analysis.clang_tidy analysis.cppcheck PROPERTIES TIMEOUT 900 LABELS windows)
set_tests_properties(analysis.clang_tidy PROPERTIES FIXTURES_REQUIRED built_win64)
