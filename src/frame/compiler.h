// What the library asks of the compiler and the machine, in one place: the
// inline and branch hints, and the machine facts the fast paths use (SSE2,
// the byte order, the bit-scan builtins). Each fact has a portable
// fallback; building with MFW_NO_INTRINSICS defined takes the fallbacks on
// every machine, so that the scalar paths can be tested where the fast ones
// would run.
#pragma once

#include <cstdint>

// For the small writers an element call is made of: an element's
// description is one function over them, run more than once (measured,
// then written), and it only pays when every one of them is inlined.
#if defined(__GNUC__) || defined(__clang__)
#define MFW_INLINE [[gnu::always_inline]] inline
#define MFW_NOINLINE [[gnu::noinline]]
#define MFW_LIKELY(x) __builtin_expect(!!(x), 1)
#define MFW_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define MFW_INLINE inline
#define MFW_NOINLINE
#define MFW_LIKELY(x) (x)
#define MFW_UNLIKELY(x) (x)
#endif

// SSE2: the 16-byte stores of integer points (writers.h).
#if defined(__SSE2__) && !defined(MFW_NO_INTRINSICS)
#define MFW_HAVE_SSE2 1
#else
#define MFW_HAVE_SSE2 0
#endif

// The byte order, where the compiler tells it: 1 for little-endian, 2 for
// big-endian, 0 unknown (byte-by-byte code, as with MFW_NO_INTRINSICS).
#if !defined(MFW_NO_INTRINSICS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define MFW_BYTE_ORDER 1
#elif !defined(MFW_NO_INTRINSICS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define MFW_BYTE_ORDER 2
#else
#define MFW_BYTE_ORDER 0
#endif

// The bit-scan and byte-swap builtins of GCC and Clang.
#if !defined(MFW_NO_INTRINSICS) && (defined(__GNUC__) || defined(__clang__))
#define MFW_HAVE_BUILTINS 1
#else
#define MFW_HAVE_BUILTINS 0
#endif

namespace mfw {

// The position of the highest set bit of `x` (not 0) plus one: 1 to 32.
inline uint32_t BitWidth(uint32_t x) {
#if MFW_HAVE_BUILTINS
    return static_cast<uint32_t>(32 - __builtin_clz(x));
#else
    uint32_t n = 0;
    while (x) {
        ++n;
        x >>= 1;
    }
    return n;
#endif
}

// `value` with its 8 bytes in the other order.
inline uint64_t ByteSwap64(uint64_t value) {
#if MFW_HAVE_BUILTINS
    return __builtin_bswap64(value);
#else
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((value >> (8 * i)) & 0xFF);
    return swapped;
#endif
}

}  // namespace mfw
