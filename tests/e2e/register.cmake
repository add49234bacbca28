# Registers the Windows test programs that run under Wine in the host build
# (included from tests/host.cmake): the end-to-end areas (areas.cmake) on
# each build, named e2e.<build>.<Area>, the window toolkit's tests
# (toolkit.<build>), the platform contract's Wine side (contract.<build>),
# the signed copy's uninstall (e2e.<build>.Signed) and the cases of the
# exe's test build that runs as on Windows 2000 (e2e.<build>.AsOnWindows2000,
# e2e.<build>.ScaleAsOnWindows2000; areas.cmake); a failing case is named
# in its output. win32 is the shipped exe, run by its own 32-bit test
# program under the 32-bit Wine loader; win64 the x86-64 one under wine64. A
# kernel that refuses 32-bit programs reports the win32 entries as skipped,
# saying so.
#
# The entries run in Wine environments (Xvfb, a prefix, its wineserver and
# its one desktop, made and checked at set-up: tools/wine-env.sh), which
# ctest hands out as resources (the host build's resource file,
# tests/host.cmake): each entry takes one environment of the kind it needs,
# and has it to itself while it runs, as the entries share the prefix's data
# folder and the desktop's windows and foreground; the environments serve
# side by side, as the entries mostly wait (for catalogs that linger, for
# bounded waits, for Wine). An environment is set up by the first entry of
# a run that is handed it (wine-env.sh run --allocated), so that an entry
# run alone sets up only its own. The plain environments (resource wine)
# are copies of one prefix, the template, made once and kept for later runs
# until Wine or wine-env.sh changes; one environment's Windows user has
# another name (wine_cyrillic), one's display another scale (wine_dpi150).
# Before a run's first entry, whatever an interrupted run left running in
# these environments is ended; after its last, every one is stopped and its
# prefix removed.
# Missing Wine, Xvfb or builds make the tests fail.
include(${CMAKE_CURRENT_LIST_DIR}/areas.cmake)
set(E2E_ENV ${CMAKE_SOURCE_DIR}/tools/wine-env.sh)
set(E2E_WORK ${CMAKE_BINARY_DIR}/e2e)
set(E2E_SHIPPED ${WIN32_BUILD_DIR}/Uninstall.exe)
set(E2E_CYRILLIC_USER "Дмитрий")
# An entry's bound: every wait in a case has its own, far below this.
set(E2E_AREA_TIMEOUT 420)

# As many plain environments as entries that run at once.
set(E2E_PLAIN_ENVIRONMENTS 7)

# The set-up of each kind of environment (wine-env.sh setup's options).
set(E2E_TEMPLATE ${E2E_WORK}/template)
set(E2E_SETUP_wine --from ${E2E_TEMPLATE})
set(E2E_SETUP_wine_cyrillic --user ${E2E_CYRILLIC_USER})
set(E2E_SETUP_wine_dpi150 --dpi 144 --from ${E2E_TEMPLATE})

# One entry: KIND (an area of areas.cmake, Signed, AsOnWindows2000,
# ScaleAsOnWindows2000, toolkit or contract) on BUILD (win64, or win32: the
# shipped word size, under the 32-bit loader; a kernel that refuses 32-bit
# programs reports it as skipped, which win64 may never be), in an
# environment of the resource ENVIRONMENT. The win32 entries carry the
# label win32 too, by which ./test tells how they went.
function(wine_entry environment build kind)
  if(build STREQUAL win32)
    set(dir ${WIN32_BUILD_DIR})
    set(loader --wine32)
    set(skip SKIP_RETURN_CODE 77)
    set(labels win32)
  else()
    set(dir ${WIN64_BUILD_DIR})
    set(loader)
    set(skip)
    set(labels)
  endif()
  set(timeout ${E2E_AREA_TIMEOUT})
  set(fixtures wine_environments built_win32 built_win64)
  if(kind STREQUAL toolkit OR kind STREQUAL contract)
    set(name ${kind}.${build})
    set(command ${dir}/testbin/${kind}_tests.exe)
    list(APPEND labels ${kind})
    if(kind STREQUAL toolkit)
      set(timeout 240)
    endif()
  else()
    set(name e2e.${build}.${kind})
    set(exe ${dir}/Uninstall.exe)
    set(filter --area ${kind})
    # The copy signed with a throwaway certificate (shipped_exe.signed,
    # win64_exe.signed in tests/static/register.cmake) uninstalls as the
    # unsigned one does: one plain whole removal.
    if(kind STREQUAL Signed)
      set(exe ${CMAKE_BINARY_DIR}/signed/${build}/Uninstall.exe)
      set(filter --gtest_filter=Uninstall.RemovesAll)
      list(APPEND fixtures signed_${build})
    elseif(kind STREQUAL AsOnWindows2000)
      set(exe ${dir}/testbin/UninstallAsOnWindows2000.exe)
      string(REPLACE ";" ":" cases "${E2E_AS_ON_WINDOWS_2000_CASES}")
      set(filter --gtest_filter=${cases})
    elseif(kind STREQUAL ScaleAsOnWindows2000)
      set(exe ${dir}/testbin/UninstallAsOnWindows2000.exe)
      set(filter --gtest_filter=Scale.WindowLayout:Scale.WindowFixedSize)
    endif()
    # A failing case's screenshot goes outside the prefix, which goes at
    # the run's end.
    set(command ${dir}/testbin/e2e_tests.exe ${filter} --exe ${exe} --shipped ${E2E_SHIPPED}
                --shots ${CMAKE_BINARY_DIR}/e2e-shots/${name})
    list(APPEND labels e2e)
  endif()
  list(APPEND labels windows)
  set(setup)
  foreach(option IN LISTS E2E_SETUP_${environment} ITEMS --keep-desktop ${WIN64_BUILD_DIR}/testbin/keepdesktop.exe)
    list(APPEND setup --setup ${option})
  endforeach()
  add_test(NAME ${name} COMMAND ${E2E_ENV} run --allocated ${E2E_WORK} ${setup} ${loader} ${command})
  # wine-env.sh ends the program a little before ctest would, and says so.
  math(EXPR run_timeout "${timeout} - 20")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINE_ENV_TIMEOUT=${run_timeout}" RESOURCE_GROUPS "${environment}:1"
    FIXTURES_REQUIRED "${fixtures}" TIMEOUT ${timeout} LABELS "${labels}" ${skip})
endfunction()

# Before the first entry, what an interrupted run of this checkout left
# running in the environments (by the ids their set-up recorded); after the
# last, every environment stopped and its prefix removed.
add_test(NAME e2e.leftovers COMMAND ${E2E_ENV} stop-all ${E2E_WORK})
add_test(NAME e2e.cleanup COMMAND ${E2E_ENV} stop-all ${E2E_WORK} --remove)
set_tests_properties(e2e.leftovers PROPERTIES FIXTURES_SETUP wine_environments TIMEOUT 120 LABELS "e2e;windows")
set_tests_properties(e2e.cleanup PROPERTIES FIXTURES_CLEANUP wine_environments TIMEOUT 120 LABELS "e2e;windows")

# The environments ctest hands out (E2E_RESOURCES, for the resource file
# written in tests/host.cmake), each as WORK/ID.
set(_plain)
foreach(i RANGE 1 ${E2E_PLAIN_ENVIRONMENTS})
  list(APPEND _plain "{\"id\": \"plain${i}\", \"slots\": 1}")
endforeach()
list(JOIN _plain ", " _plain)
string(CONCAT E2E_RESOURCES "\"wine\": [${_plain}], \"wine_cyrillic\": [{\"id\": \"cyrillic\", \"slots\": 1}], "
                            "\"wine_dpi150\": [{\"id\": \"dpi150\", \"slots\": 1}]")

# Every area on each build in the environment its list names, and the
# entries beside them; ctest starts them in this order (on a first run, with
# no times of its own to go by), each build's beside the other's.
foreach(kind IN LISTS E2E_AREAS ITEMS toolkit contract Signed AsOnWindows2000)
  foreach(build win32 win64)
    wine_entry(wine ${build} ${kind})
  endforeach()
endforeach()
foreach(area IN LISTS E2E_CYRILLIC_AREAS)
  foreach(build win32 win64)
    wine_entry(wine_cyrillic ${build} ${area})
  endforeach()
endforeach()
foreach(area IN LISTS E2E_DPI150_AREAS ITEMS ScaleAsOnWindows2000)
  foreach(build win32 win64)
    wine_entry(wine_dpi150 ${build} ${area})
  endforeach()
endforeach()
