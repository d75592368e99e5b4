// fuzz_check.h - the check every fuzz target uses: a violated invariant
// ends the run so that libFuzzer keeps the input.
#pragma once

#include <cstdio>

#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      __builtin_trap();                                                     \
    }                                                                       \
  } while (0)
