# Cross build for 32-bit Windows with Debian's mingw-w64 compilers (the -posix
# thread model, which GoogleTest needs). Tests run under Wine.
#   cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CGMW_MINGW_TRIPLET i686-w64-mingw32)
# Doubles are computed in SSE2 registers as on x86-64, not in the x87's
# wider ones, so that the library and the example programs produce the same
# bytes as on the other targets. Functions realign the stack, as callers
# built by other compilers keep it only 4-byte aligned.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
