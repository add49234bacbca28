# The oldest Windows the shipped exe runs on, in _WIN32_WINNT's terms: the
# one value the headers are set to (_WIN32_WINNT, WINVER), the PE header
# states, and the checks of the exe compare with. Read by the Windows builds
# and by the host build that registers those checks.
#
# Windows 2000 (NT 5.0): what the program calls there is all it needs, but
# for the calls newer systems added, each looked up at run time with a
# fallback (the one list: src/platform/win32/LookUp.h; the README names each
# and what the program does without it). NT 4 would cost more than lookups:
# it lacks the session's "Local\" names the program's copies share a lock
# by, and the monitor and sent-message calls it lays out and waits with.
set(WINDOWS_FLOOR 0x0500)
set(WINDOWS_FLOOR_NAME "Windows 2000")
# The functions an exe may import at the floor: each one checked against
# what that Windows has.
set(WINDOWS_FLOOR_IMPORTS ${CMAKE_CURRENT_LIST_DIR}/imports-windows-2000.txt)

# The version the PE header of a build of BITS bits states, as MAJOR.MINOR:
# the floor, but no x86-64 Windows is older than XP x64 (NT 5.2).
function(windows_header_version bits out)
  math(EXPR floor "${WINDOWS_FLOOR}")
  if(bits EQUAL 64 AND floor LESS 1282)
    set(floor 1282)
  endif()
  math(EXPR major "${floor} >> 8")
  math(EXPR minor "${floor} & 255")
  set(${out} "${major}.${minor}" PARENT_SCOPE)
endfunction()
