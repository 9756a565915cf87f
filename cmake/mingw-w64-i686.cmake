# Cross build for 32-bit Windows with Debian's mingw-w64 compilers (the -posix
# thread model, which GoogleTest needs). Tests run under Wine.
#   cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CGMW_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CGMW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CGMW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CGMW_MINGW_TRIPLET}-windres)
# Doubles are computed in SSE2 registers as on x86-64, not in the x87's
# wider ones, so that the library and the example programs produce the same
# bytes as on the other targets. Functions realign the stack, as callers
# built by other compilers keep it only 4-byte aligned.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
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
