# Registers the Wine end-to-end tests in the host build (included from
# tests/host.cmake): each area (areas.cmake) on each build, named
# e2e.<build>.<Area>; a failing case is named in its output. win32 is the
# shipped exe, run by its own 32-bit test program under the 32-bit Wine
# loader; win64 the x86-64 one under wine64. A kernel that refuses 32-bit
# programs reports the win32 entries as skipped, saying so.
#
# Each Wine environment (Xvfb + a fresh prefix, tools/wine-env.sh) is a ctest
# fixture; its entries share the prefix's data folder and the desktop's
# window list, so they run one at a time (RESOURCE_LOCK) even under ctest -j.
# Missing Wine, Xvfb or builds make the tests fail.
include(${CMAKE_CURRENT_LIST_DIR}/areas.cmake)
set(E2E_ENV ${CMAKE_SOURCE_DIR}/tools/wine-env.sh)
set(E2E_WORK ${CMAKE_BINARY_DIR}/e2e)
set(E2E_SHIPPED ${WIN32_BUILD_DIR}/Uninstall.exe)
set(E2E_CYRILLIC_USER "Дмитрий")
# One area's bound: every wait in a case has its own, far below this.
set(E2E_AREA_TIMEOUT 420)

# Registers NAME on each build (win64, win32 in place of <BUILD> in it): the
# test program PROGRAM of that build's testbin/ folder, with the arguments
# that follow (where <BUILD_DIR> stands for that build's folder and <BUILD>
# for its name), run in the Wine environment WORK under its fixture
# e2e_wine<ENV>, one at a time with that environment's other entries.
# win32 is the shipped word size, under the 32-bit loader; a kernel that
# refuses 32-bit programs reports it as skipped, which win64 may never be.
# Those entries carry the label win32 too, by which ./test tells how they
# went.
function(wine_test name env work timeout label program)
  foreach(build win64 win32)
    if(build STREQUAL win32)
      set(dir ${WIN32_BUILD_DIR})
      set(loader --wine32)
      set(skip SKIP_RETURN_CODE 77)
      set(labels ${label} win32)
    else()
      set(dir ${WIN64_BUILD_DIR})
      set(loader)
      set(skip)
      set(labels ${label})
    endif()
    string(REPLACE "<BUILD_DIR>" "${dir}" arguments "${ARGN}")
    string(REPLACE "<BUILD>" "${build}" arguments "${arguments}")
    string(REPLACE "<BUILD>" "${build}" test "${name}")
    add_test(NAME ${test} COMMAND ${E2E_ENV} run ${work} ${loader} ${dir}/testbin/${program} ${arguments})
    # wine-env.sh ends the program a little before ctest would, and says so.
    math(EXPR run_timeout "${timeout} - 20")
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "WINE_ENV_TIMEOUT=${run_timeout}"
      FIXTURES_REQUIRED e2e_wine${env} RESOURCE_LOCK e2e_wine${env} TIMEOUT ${timeout} LABELS "${labels}" ${skip})
  endforeach()
endfunction()

# One Wine environment in WORKDIR and its areas on both builds.
function(e2e_environment name work setup_args areas)
  add_test(NAME e2e.setup${name} COMMAND ${E2E_ENV} setup ${work} ${setup_args})
  add_test(NAME e2e.cleanup${name} COMMAND ${E2E_ENV} cleanup ${work})
  set_tests_properties(e2e.setup${name} PROPERTIES
    FIXTURES_SETUP e2e_wine${name} RESOURCE_LOCK e2e_wine${name} TIMEOUT 300 LABELS e2e)
  set_tests_properties(e2e.cleanup${name} PROPERTIES
    FIXTURES_CLEANUP e2e_wine${name} RESOURCE_LOCK e2e_wine${name} TIMEOUT 120 LABELS e2e)
  foreach(area IN LISTS areas)
    wine_test(e2e.<BUILD>.${area} "${name}" ${work} ${E2E_AREA_TIMEOUT} e2e e2e_tests.exe --area ${area}
              --exe <BUILD_DIR>/Uninstall.exe --shipped ${E2E_SHIPPED})
  endforeach()
endfunction()

e2e_environment("" ${E2E_WORK}/wine "" "${E2E_AREAS}")
e2e_environment("_cyrillic" ${E2E_WORK}/wine-cyrillic "--user;${E2E_CYRILLIC_USER}" "${E2E_CYRILLIC_AREAS}")
e2e_environment("_dpi150" ${E2E_WORK}/wine-dpi150 "--dpi;144" "${E2E_DPI150_AREAS}")

# The copy signed with a throwaway certificate (shipped_exe.signed,
# win64_exe.signed in tests/static/register.cmake) uninstalls as the
# unsigned one does: one plain whole removal.
wine_test(e2e.<BUILD>.Signed "" ${E2E_WORK}/wine ${E2E_AREA_TIMEOUT} e2e e2e_tests.exe
          --exe ${CMAKE_BINARY_DIR}/signed/<BUILD>/Uninstall.exe --shipped ${E2E_SHIPPED}
          --gtest_filter=Uninstall.RemovesAll)
foreach(build win32 win64)
  set_property(TEST e2e.${build}.Signed APPEND PROPERTY FIXTURES_REQUIRED signed_${build})
endforeach()
