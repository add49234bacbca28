# How the shipped exe, the target Uninstall, is made beyond its sources (from
# CMakeLists.txt, in a Windows build): for the oldest Windows it runs on,
# hardened, and stamped with its commit's time so that one commit always
# links to the same bytes. What applies to the program's code applies to the
# libraries it is built from, which the test programs link as they are.
include(${CMAKE_CURRENT_LIST_DIR}/windows-floor.cmake)

set(_program trovamix_common trovamix_units trovamix_win32 uninstall_entry late_calls_as_on_windows_2000)
# The exe, its test build that runs as on the oldest Windows, and its
# symbols copy, made alike.
set(_exes Uninstall UninstallAsOnWindows2000 UninstallSymbols)

# The Windows headers declare what the floor has (where MinGW's tell): the
# program's own sources are compiled for it. A call above the floor is
# looked up at run time (platform/win32/LookUp.h); the check after the link
# below holds the imports to the floor.
foreach(target IN LISTS _program)
  target_compile_definitions(${target} PRIVATE _WIN32_WINNT=${WINDOWS_FLOOR} WINVER=${WINDOWS_FLOOR})
endforeach()

math(EXPR _bits "${CMAKE_SIZEOF_VOID_P} * 8")
windows_header_version(${_bits} _version)
string(REPLACE "." ";" _version "${_version}")
list(GET _version 0 _major)
list(GET _version 1 _minor)
foreach(exe IN LISTS _exes)
  target_link_options(${exe} PRIVATE
    LINKER:--major-os-version,${_major},--minor-os-version,${_minor}
    LINKER:--major-subsystem-version,${_major},--minor-subsystem-version,${_minor})
endforeach()

# Hardening. The program reads bytes from the CD and the registry: stack
# canaries, with the exe's own guard (platform/win32/StackGuard.cpp, drawn
# from what the process has at hand; GCC's libssp draws it from a crypto
# provider it loads at every start): a smashed stack traps at once, into
# the error report, and the program ends without going back through the
# smashed frame. The guard's own file has no canaries, and is compiled
# outside link-time optimisation, as the compiler refers to its names only
# when it writes machine code. Relocations kept
# for a random base, data never run, one image for every Terminal Services
# session. On i686 C++ errors unwind by DWARF tables, and nothing in the
# image registers an SEH frame (the exe's checks prove it): it says so, as
# SafeSEH policies want.
foreach(target IN LISTS _program)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
endforeach()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/win32/StackGuard.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-stack-protector;-fno-lto")
# The test programs that link the program's code take libssp's guard.
target_link_options(trovamix_common INTERFACE -fstack-protector-strong)
foreach(exe IN LISTS _exes)
  target_link_options(${exe} PRIVATE LINKER:--dynamicbase LINKER:--nxcompat LINKER:--tsaware)
  if(_bits EQUAL 64)
    target_link_options(${exe} PRIVATE LINKER:--high-entropy-va)
  else()
    target_link_options(${exe} PRIVATE LINKER:--no-seh)
  endif()
endforeach()

# The link time stamp: the commit's time, recorded at every build with the
# toolchain's versions (record-build.sh); the exe is re-linked when it
# changes, and the link reads it from there.
set(_epoch_record ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(build_record ALL
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/record-build.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          ${CMAKE_CXX_COMPILER} ${CMAKE_RC_COMPILER}
  BYPRODUCTS ${_epoch_record} ${CMAKE_BINARY_DIR}/toolchain.txt
  VERBATIM)
foreach(exe Uninstall UninstallSymbols)
  add_dependencies(${exe} build_record)
  set_target_properties(${exe} PROPERTIES
    LINK_DEPENDS ${_epoch_record}
    CXX_LINKER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/link-at-source-date.sh;${_epoch_record}")
endforeach()

# An import above the floor fails the build, naming the function, and the
# exe is deleted, so that no build leaves one behind that failed the check.
add_custom_command(TARGET Uninstall POST_BUILD
  COMMAND sh -c "\"$0\" \"$1\" imports-on-floor \"$2\" || { rm -f \"$1\"; exit 1; }"
          ${CMAKE_SOURCE_DIR}/tests/static/check-exe.py $<TARGET_FILE:Uninstall> ${WINDOWS_FLOOR_IMPORTS}
  VERBATIM)

# The symbols copy holds the exe's own bytes: each of its sections is the
# exe's, byte for byte, or it is deleted and the build fails, as a copy
# that is not the exe's would name the wrong functions.
add_dependencies(UninstallSymbols Uninstall)
add_custom_command(TARGET UninstallSymbols POST_BUILD
  COMMAND sh -c "\"$0\" \"$1\" symbols-of \"$2\" || { rm -f \"$1\"; exit 1; }"
          ${CMAKE_SOURCE_DIR}/tests/static/check-exe.py $<TARGET_FILE:UninstallSymbols> $<TARGET_FILE:Uninstall>
  VERBATIM)
