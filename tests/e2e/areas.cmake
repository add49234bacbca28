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
