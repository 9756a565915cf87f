# The part of the mingw-w64 toolchain files that both targets share; each sets
# CMAKE_SYSTEM_PROCESSOR and CGMW_MINGW_TRIPLET, then includes this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${CGMW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CGMW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CGMW_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${CGMW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs (and GoogleTest's test discovery) run through Wine when it
# is installed, in a Wine prefix of their own inside the build tree, with the
# Wine server's directory there too (TMPDIR) rather than in /tmp. The library
# itself builds without Wine.
find_program(CGMW_WINE NAMES wine)
if(CGMW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      TMPDIR=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all ${CGMW_WINE})
endif()
