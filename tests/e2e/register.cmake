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
# The entries run in lanes. A lane is a Wine environment of its own (Xvfb,
# a fresh prefix and its wineserver, tools/wine-env.sh), a ctest fixture
# whose entries share the prefix's data folder and the desktop's windows and
# foreground, so they run one at a time (RESOURCE_LOCK); the lanes run side
# by side, as the entries mostly wait (for catalogs that linger, for
# bounded waits, for Wine). A lane's setup arguments give its prefix a
# Windows user of another name or a display of another scale.
# Missing Wine, Xvfb or builds make the tests fail.
include(${CMAKE_CURRENT_LIST_DIR}/areas.cmake)
set(E2E_ENV ${CMAKE_SOURCE_DIR}/tools/wine-env.sh)
set(E2E_WORK ${CMAKE_BINARY_DIR}/e2e)
set(E2E_SHIPPED ${WIN32_BUILD_DIR}/Uninstall.exe)
set(E2E_CYRILLIC_USER "Дмитрий")
# An entry's bound: every wait in a case has its own, far below this.
set(E2E_AREA_TIMEOUT 420)

# One entry of a lane: KIND (an area of areas.cmake, Signed, toolkit or
# contract) on BUILD (win64, or win32: the shipped word size, under the
# 32-bit loader; a kernel that refuses 32-bit programs reports it as
# skipped, which win64 may never be). Those entries carry the label win32
# too, by which ./test tells how they went.
function(wine_entry lane build kind)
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
  set(fixtures e2e_${lane} built_win32 built_win64)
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
    set(command ${dir}/testbin/e2e_tests.exe ${filter} --exe ${exe} --shipped ${E2E_SHIPPED})
    list(APPEND labels e2e)
  endif()
  list(APPEND labels windows)
  add_test(NAME ${name} COMMAND ${E2E_ENV} run ${E2E_WORK}/${lane} ${loader} ${command})
  # wine-env.sh ends the program a little before ctest would, and says so.
  math(EXPR run_timeout "${timeout} - 20")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINE_ENV_TIMEOUT=${run_timeout}"
    FIXTURES_REQUIRED "${fixtures}" RESOURCE_LOCK e2e_${lane} TIMEOUT ${timeout} LABELS "${labels}" ${skip})
endfunction()

# The prefix the lanes of the machine's user copy.
add_test(NAME e2e.template COMMAND ${E2E_ENV} template ${E2E_WORK}/template)
add_test(NAME e2e.template.cleanup COMMAND ${E2E_ENV} cleanup ${E2E_WORK}/template --remove)
set_tests_properties(e2e.template PROPERTIES FIXTURES_SETUP e2e_template TIMEOUT 300 LABELS "e2e;windows")
set_tests_properties(e2e.template.cleanup PROPERTIES FIXTURES_CLEANUP e2e_template TIMEOUT 120 LABELS "e2e;windows")

# A lane, its setup arguments, and its entries, each <build>.<kind>, in the
# order they run.
function(e2e_lane lane setup_args)
  set(from)
  set(template)
  if(NOT setup_args MATCHES "--user")
    set(from --from ${E2E_WORK}/template)
    set(template FIXTURES_REQUIRED e2e_template)
  endif()
  add_test(NAME e2e.setup.${lane} COMMAND ${E2E_ENV} setup ${E2E_WORK}/${lane} ${setup_args} ${from})
  add_test(NAME e2e.cleanup.${lane} COMMAND ${E2E_ENV} cleanup ${E2E_WORK}/${lane} --remove)
  set_tests_properties(e2e.setup.${lane} PROPERTIES
    FIXTURES_SETUP e2e_${lane} ${template} RESOURCE_LOCK e2e_${lane} TIMEOUT 300 LABELS "e2e;windows")
  set_tests_properties(e2e.cleanup.${lane} PROPERTIES
    FIXTURES_CLEANUP e2e_${lane} RESOURCE_LOCK e2e_${lane} TIMEOUT 120 LABELS "e2e;windows")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "." ";" parts ${entry})
    list(GET parts 0 build)
    list(GET parts 1 kind)
    wine_entry(${lane} ${build} ${kind})
    string(REPLACE ";" " " setup "${setup_args}")
    set_property(GLOBAL APPEND PROPERTY E2E_LANED "${entry}|${setup}")
  endforeach()
endfunction()

# The lanes, balanced by the entries' times (the 32-bit ones run emulated on
# some machines, and take about twice as long there).
e2e_lane(input32 "" win32.Input)
e2e_lane(desktop32 "" win32.Desktop)
e2e_lane(input64 "" win64.Input win64.AsOnWindows2000)
e2e_lane(desktop64 "" win64.Desktop win32.AsOnWindows2000)
e2e_lane(program32 "" win32.Uninstall win32.Lifecycle win32.Window win32.Errors win32.Exe)
e2e_lane(program64 "" win64.Uninstall win64.Lifecycle win64.Window win64.Errors win64.Paths win64.Exe)
e2e_lane(layer "" win32.toolkit win64.toolkit win32.contract win64.contract win32.Paths win32.Signed win64.Signed)
e2e_lane(cyrillic "--user;${E2E_CYRILLIC_USER}" win32.CyrillicUser win64.CyrillicUser)
e2e_lane(dpi150 "--dpi;144" win32.Scale win64.Scale win32.ScaleAsOnWindows2000 win64.ScaleAsOnWindows2000)

# Every entry runs in exactly one lane, and an area that needs its own
# prefix runs in one that has it.
get_property(_laned GLOBAL PROPERTY E2E_LANED)
set(_wanted)
foreach(build win32 win64)
  foreach(area IN LISTS E2E_AREAS)
    list(APPEND _wanted "${build}.${area}|")
  endforeach()
  foreach(area IN LISTS E2E_CYRILLIC_AREAS)
    list(APPEND _wanted "${build}.${area}|--user ${E2E_CYRILLIC_USER}")
  endforeach()
  foreach(area IN LISTS E2E_DPI150_AREAS)
    list(APPEND _wanted "${build}.${area}|--dpi 144")
  endforeach()
  list(APPEND _wanted "${build}.Signed|" "${build}.toolkit|" "${build}.contract|" "${build}.AsOnWindows2000|"
       "${build}.ScaleAsOnWindows2000|--dpi 144")
endforeach()
foreach(entry IN LISTS _wanted)
  list(FIND _laned "${entry}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "tests/e2e/register.cmake: ${entry} runs in no lane of the environment it needs")
  endif()
  list(REMOVE_AT _laned ${_at})
endforeach()
if(_laned)
  message(FATAL_ERROR "tests/e2e/register.cmake: lane entries that are no area, or run twice: ${_laned}")
endif()
