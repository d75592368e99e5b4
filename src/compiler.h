// compiler.h - what the fast paths ask of the compiler: whether the 16-byte
// vector code is built (SSE2 with GCC or Clang, the x86-64 baseline; the
// portable code elsewhere, or everywhere with RKCONV_NO_SIMD, which the
// RKCONV_PORTABLE build option sets to test it), and inlining forced where a
// loop over millions of lines or entries would otherwise make a call each
// (or kept out, where a rare part would weigh on the common one).
#pragma once

#include <cstdint>

#if defined(__SSE2__) && defined(__GNUC__) && !defined(RKCONV_NO_SIMD)
#include <emmintrin.h>
#define RKCONV_SSE2 1
#endif

#if defined(__GNUC__)
#define RKCONV_ALWAYS_INLINE inline __attribute__((always_inline))
#define RKCONV_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#define RKCONV_NOINLINE __attribute__((noinline))
#else
#define RKCONV_ALWAYS_INLINE inline
#define RKCONV_ALWAYS_INLINE_LAMBDA
#define RKCONV_NOINLINE
#endif

// A branch the fast paths rarely take: its code goes out of the way of the
// common one.
#if defined(__GNUC__)
#define RKCONV_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define RKCONV_UNLIKELY(x) (x)
#endif

// A value the compiler must take as it comes, knowing nothing of how it was
// made: so that a mask made from a comparison stays a mask, where the
// compiler would otherwise branch on the comparison again at each use.
#if defined(__GNUC__)
#define RKCONV_OPAQUE(x) __asm__("" : "+r"(x))
#else
#define RKCONV_OPAQUE(x) ((void)0)
#endif

// The index of the lowest bit set in x, which must not be 0.
inline int lowest_bit(std::uint64_t x) {
#if defined(__GNUC__)
  return __builtin_ctzll(x);
#else
  int i = 0;
  while ((x & 1) == 0) {
    x >>= 1;
    ++i;
  }
  return i;
#endif
}
