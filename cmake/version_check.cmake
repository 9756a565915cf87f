# The header's CGMW_VERSION_ macros and the project version are one version:
# configuring fails when they part.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/cgmwriter.h CGMW_VERSION_LINES
  REGEX "^#define CGMW_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
set(CGMW_HEADER_VERSION "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "CGMW_VERSION_${part} +([0-9]+)" _ "${CGMW_VERSION_LINES}")
  list(APPEND CGMW_HEADER_VERSION "${CMAKE_MATCH_1}")
endforeach()
list(JOIN CGMW_HEADER_VERSION "." CGMW_HEADER_VERSION)
string(REGEX MATCH "CGMW_VERSION_STRING +\"([^\"]*)\"" _ "${CGMW_VERSION_LINES}")
if(NOT CGMW_HEADER_VERSION STREQUAL PROJECT_VERSION OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "include/cgmwriter.h says version ${CGMW_HEADER_VERSION} (\"${CMAKE_MATCH_1}\"), "
    "CMakeLists.txt says ${PROJECT_VERSION}: change both together")
endif()
