# Registers the Wine end-to-end tests in the host build (included from
# tests/host.cmake). One ctest test per driver case, all sharing one Wine
# environment (Xvfb + a fresh prefix) set up and torn down by a ctest fixture.
# WIN64_BUILD_DIR must hold Uninstall.exe and e2e/driver.exe (the x86-64
# MinGW build); WIN32_BUILD_DIR the shipped 32-bit Uninstall.exe for the
# resource checks. Missing Wine, Xvfb or builds make the tests fail.
set(E2E_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine-env.sh)
set(E2E_WORK ${CMAKE_BINARY_DIR}/e2e)
set(E2E_DRIVER ${WIN64_BUILD_DIR}/e2e/driver.exe)
set(E2E_EXE64 ${WIN64_BUILD_DIR}/Uninstall.exe)
set(E2E_EXE32 ${WIN32_BUILD_DIR}/Uninstall.exe)

# Must match the driver's own table (checked by e2e.case_list).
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
  uninstall_cyrillic_user
  error_no_catalog_ini
  error_no_data_dir
  resources)

add_test(NAME e2e.setup COMMAND sh ${E2E_SCRIPT} setup ${E2E_WORK})
set_tests_properties(e2e.setup PROPERTIES
  FIXTURES_SETUP e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 300 LABELS e2e)

add_test(NAME e2e.cleanup COMMAND sh ${E2E_SCRIPT} cleanup ${E2E_WORK})
set_tests_properties(e2e.cleanup PROPERTIES
  FIXTURES_CLEANUP e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 120 LABELS e2e)

add_test(NAME e2e.case_list COMMAND sh ${E2E_SCRIPT} run ${E2E_WORK} ${E2E_DRIVER} --check-list ${E2E_CASES})
set_tests_properties(e2e.case_list PROPERTIES
  FIXTURES_REQUIRED e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 120 LABELS e2e)

# The cases share the prefix's data folder and the desktop's window list, so
# they run one at a time (RESOURCE_LOCK) even under ctest -j.
foreach(case IN LISTS E2E_CASES)
  add_test(NAME e2e.${case}
    COMMAND sh ${E2E_SCRIPT} run ${E2E_WORK} ${E2E_DRIVER} ${case} --exe64 ${E2E_EXE64} --exe32 ${E2E_EXE32})
  set_tests_properties(e2e.${case} PROPERTIES
    FIXTURES_REQUIRED e2e_wine RESOURCE_LOCK e2e_wine TIMEOUT 180 LABELS e2e)
endforeach()
