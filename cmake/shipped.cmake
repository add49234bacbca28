# How the shipped exe, the target Uninstall, is made beyond its sources (from
# CMakeLists.txt, in a Windows build): stamped with its commit's time so
# that one commit always links to the same bytes.

# The link time stamp: the commit's time, recorded at every build with the
# toolchain's versions (record-build.sh); the exe is re-linked when it
# changes, and the link reads it from there.
set(_epoch_record ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(build_record ALL
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/record-build.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          ${CMAKE_CXX_COMPILER} ${CMAKE_RC_COMPILER}
  BYPRODUCTS ${_epoch_record} ${CMAKE_BINARY_DIR}/toolchain.txt
  VERBATIM)
add_dependencies(Uninstall build_record)
set_target_properties(Uninstall PROPERTIES
  LINK_DEPENDS ${_epoch_record}
  CXX_LINKER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/link-at-source-date.sh;${_epoch_record}")
