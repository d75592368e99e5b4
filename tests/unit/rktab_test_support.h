// rktab_test_support.h - what the tests of rktab's text building blocks
// share beside tests/support (hex, files): the shared folder beside the
// repository (absent in a user's clone).
#pragma once

#include <filesystem>
#include <string>

#include "files.h"
#include "hex.h"

inline std::filesystem::path shared_dir() {
  return std::filesystem::path(RKCONV_SOURCE_DIR) / ".." / "shared";
}

