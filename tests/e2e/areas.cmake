# The areas of the end-to-end tests: each is the file <Area>Test.cpp, built
# into the test program (CMakeLists.txt) and run as one ctest entry per
# build (register.cmake), in the Wine environment its list names.
#
# A prefix whose Windows user is the machine's:
set(E2E_AREAS Window Lifecycle Uninstall Desktop Input Paths Errors Exe)
# A prefix whose Windows user has a Cyrillic name, so that the profile's
# paths are outside the ANSI code page:
set(E2E_CYRILLIC_AREAS CyrillicUser)
# A prefix whose display is at 150 % (144 DPI):
set(E2E_DPI150_AREAS Scale)

# The exe's test build that finds none of the functions looked up at run
# time, as on Windows 2000 (UninstallAsOnWindows2000), runs the cases each
# fallback serves: the DLL search (the planted DLL), the fault report
# without vectored handlers, a name pending deletion, the sign-out put off
# without a reason shown, and, in the 150 % prefix, the DPI of the system
# instead of the window's or the monitor's (the Scale area's layout). Each
# is a case's full name: the test program fails when one names no case.
set(E2E_AS_ON_WINDOWS_2000_CASES
  Exe.PlantedDllNotLoaded Errors.AccessViolation Uninstall.PendingDeletion Desktop.SessionEndPutOffOnlyMidRun)
