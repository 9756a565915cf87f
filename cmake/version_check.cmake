# The project version above is the release's one version. The public headers
# must state it in their version macros (they cannot be generated: programs
# and bindings use the headers as they are), so configuring fails when a
# header parts from it. The Python package, the pkg-config files, the CMake
# package version file and the manual take the project version as it is; the
# changelogs are held to it by the test cgmwriter_versions.
function(cgmw_check_header_version header prefix)
  file(STRINGS ${PROJECT_SOURCE_DIR}/include/${header} lines
    REGEX "^#define ${prefix}_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
  set(numbers "")
  foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "${prefix}_VERSION_${part} +([0-9]+)" _ "${lines}")
    list(APPEND numbers "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN numbers "." numbers)
  string(REGEX MATCH "${prefix}_VERSION_STRING +\"([^\"]*)\"" _ "${lines}")
  if(NOT numbers STREQUAL PROJECT_VERSION OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "include/${header} says version ${numbers} (\"${CMAKE_MATCH_1}\"), "
      "CMakeLists.txt says ${PROJECT_VERSION}: change both together")
  endif()
endfunction()
cgmw_check_header_version(cgmwriter.h CGMW)
cgmw_check_header_version(cgmreader.h CGMR)
