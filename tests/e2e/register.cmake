# Registers the Wine end-to-end tests in the host build (included from
# tests/host.cmake): every driver case on each build, named
# e2e.<build>.<case>. win32 is the shipped exe, run by its own 32-bit driver
# under the 32-bit Wine loader; win64 the x86-64 one under wine64. A kernel
# that refuses 32-bit programs reports the win32 cases as skipped, saying so.
#
# Each Wine environment (Xvfb + a fresh prefix, tools/wine-env.sh) is a ctest
# fixture; its cases share the prefix's data folder and the desktop's window
# list, so they run one at a time (RESOURCE_LOCK) even under ctest -j.
# Missing Wine, Xvfb or builds make the tests fail.
set(E2E_ENV ${CMAKE_SOURCE_DIR}/tools/wine-env.sh)
set(E2E_WORK ${CMAKE_BINARY_DIR}/e2e)
set(E2E_SHIPPED ${WIN32_BUILD_DIR}/Uninstall.exe)

# Cases run in a prefix whose Windows user is the machine's.
set(E2E_CASES
  window_layout
  window_styles
  window_fonts_icon
  window_focus_keys
  window_fixed_size
  exit_button
  close_syscommand
  close_alt_f4
  close_twice
  close_then_queued_click
  end_session
  two_copies
  uninstall_space_key
  uninstall_removes_all
  uninstall_no_data_folder
  uninstall_incomplete
  uninstall_closes_catalog
  uninstall_no_title
  uninstall_hung_catalog
  uninstall_data_folder_is_link
  uninstall_link_inside_data_folder
  uninstall_unicode_names
  uninstall_deep_tree
  uninstall_catalog_lets_go_late
  uninstall_pending_deletion
  uninstall_catalog_broadcasts_on_exit
  uninstall_read_only_named
  error_no_catalog_ini
  error_no_data_dir
  planted_dll_not_loaded
  resources)

# Cases run in a second prefix whose Windows user has a Cyrillic name, so
# that the profile's paths are outside the ANSI code page.
set(E2E_CYRILLIC_CASES uninstall_cyrillic_user)
set(E2E_CYRILLIC_USER "Дмитрий")

# Cases run in a third prefix whose display is at 150 % (144 DPI).
set(E2E_DPI150_CASES
  dpi150_window_layout
  dpi150_window_fixed_size
  dpi150_uninstall_exit
  dpi150_dpi_change)

# Together, the driver's whole table (checked by e2e.case_list).
add_test(NAME e2e.case_list
  COMMAND ${E2E_ENV} run ${E2E_WORK}/wine ${WIN64_BUILD_DIR}/e2e/driver.exe --check-list
          ${E2E_CASES} ${E2E_CYRILLIC_CASES} ${E2E_DPI150_CASES})
set_tests_properties(e2e.case_list PROPERTIES
  FIXTURES_REQUIRED e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 120 LABELS e2e)

# One Wine environment in WORKDIR and its cases on both builds.
function(e2e_environment name work setup_args cases)
  add_test(NAME e2e.setup${name} COMMAND ${E2E_ENV} setup ${work} ${setup_args})
  add_test(NAME e2e.cleanup${name} COMMAND ${E2E_ENV} cleanup ${work})
  set_tests_properties(e2e.setup${name} PROPERTIES
    FIXTURES_SETUP e2e_wine${name} RESOURCE_LOCK e2e_wine${name} TIMEOUT 300 LABELS e2e)
  set_tests_properties(e2e.cleanup${name} PROPERTIES
    FIXTURES_CLEANUP e2e_wine${name} RESOURCE_LOCK e2e_wine${name} TIMEOUT 120 LABELS e2e)
  foreach(build win64 win32)
    if(build STREQUAL win32)
      set(dir ${WIN32_BUILD_DIR})
      set(loader --wine32)
      set(skip SKIP_RETURN_CODE 77)
    else()
      set(dir ${WIN64_BUILD_DIR})
      set(loader)
      set(skip)
    endif()
    foreach(case IN LISTS cases)
      add_test(NAME e2e.${build}.${case}
        COMMAND ${E2E_ENV} run ${work} ${loader} ${dir}/e2e/driver.exe ${case}
                --exe ${dir}/Uninstall.exe --shipped ${E2E_SHIPPED})
      set_tests_properties(e2e.${build}.${case} PROPERTIES
        FIXTURES_REQUIRED e2e_wine${name} RESOURCE_LOCK e2e_wine${name} TIMEOUT 180 LABELS e2e ${skip})
    endforeach()
  endforeach()
endfunction()

e2e_environment("" ${E2E_WORK}/wine "" "${E2E_CASES}")
e2e_environment("_cyrillic" ${E2E_WORK}/wine-cyrillic "--user;${E2E_CYRILLIC_USER}" "${E2E_CYRILLIC_CASES}")
e2e_environment("_dpi150" ${E2E_WORK}/wine-dpi150 "--dpi;144" "${E2E_DPI150_CASES}")
