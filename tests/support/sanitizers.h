// sanitizers.h - RKCONV_UNDER_ASAN is defined when AddressSanitizer is on:
// it reserves terabytes of address space up front and makes system calls of
// its own, so address-space limits, peak resident sizes and injected system
// call faults mean nothing under it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define RKCONV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RKCONV_UNDER_ASAN 1
#endif
#endif
