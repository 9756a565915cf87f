# Installs the library, its header, a CMake package (cgmwriter::cgmwriter,
# SameMajorVersion) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CGMW_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cgmwriter)

install(TARGETS cgmwriter EXPORT cgmwriterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The reader library, its headers and the cgm tool are installed with it.
install(TARGETS cgmreader EXPORT cgmwriterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/cgmreader.h ${PROJECT_SOURCE_DIR}/include/cgmreader.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET cgm)
  install(TARGETS cgm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Its manual page, which names the release.
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/cgm.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/cgm.1 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/cgm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# cgm-from-svg runs the converter of the Python package cgmwriter, which pip
# installs with a command of its own; a system package that ships the Python
# package beside cgm installs this launcher instead.
if(CGMW_INSTALL_SVG_COMMAND)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/svg/cgm-from-svg DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/cgm-from-svg.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/cgm-from-svg.1 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/cgm-from-svg.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The header-only C++ wrapper goes beside the C header.
install(FILES ${PROJECT_SOURCE_DIR}/include/cgmwriter.hpp ${PROJECT_SOURCE_DIR}/include/cgmwriter_webcgm.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT cgmwriterTargets
  NAMESPACE cgmwriter::
  DESTINATION ${CGMW_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/cgmwriterConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cgmwriterConfig.cmake
  INSTALL_DESTINATION ${CGMW_CMAKE_DIR})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/cgmwriterConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/cgmwriterConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/cgmwriterConfigVersion.cmake
  DESTINATION ${CGMW_CMAKE_DIR})

# pkg-config wants the directories relative to ${prefix} where they can be.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(CGMW_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(CGMW_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cgmwriter.pc.in ${CMAKE_CURRENT_BINARY_DIR}/cgmwriter.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cgmwriter.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cgmwriter)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cgmreader.pc.in ${CMAKE_CURRENT_BINARY_DIR}/cgmreader.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cgmreader.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
