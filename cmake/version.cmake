# The program's version, stated once: the exe's version block
# (src/platform/win32/Uninstall.rc, through windres's defines) and its
# manifest's assembly identity (Uninstall.manifest.in, made in the build
# folder) come from it, and the Windows test programs check the exe against
# it. Four numbers, as both want them.
set(TROVAMIX_VERSION 1.2.0.29)
if(NOT TROVAMIX_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "TROVAMIX_VERSION is ${TROVAMIX_VERSION}, not four numbers")
endif()
# The version block's numbers, and the product's version as the block names
# it: major.minor.
string(REPLACE "." "," TROVAMIX_VERSION_NUMBERS ${TROVAMIX_VERSION})
string(REGEX MATCH "^[0-9]+\\.[0-9]+" TROVAMIX_PRODUCT_VERSION ${TROVAMIX_VERSION})
