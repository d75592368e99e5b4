// file_source.h - an open file as a ByteSource, read through the platform
// layer: what the modes hand to the conversions.
#pragma once

#include <cstddef>

#include "byte_source.h"

class FileSource final : public ByteSource {
 public:
  // Reads the open file fd (not closed here) from where it stands.
  explicit FileSource(int fd) : fd_(fd) {}
  long read(char* buffer, std::size_t size) override;
  // Back to the file's first byte: false for a file that cannot seek.
  bool rewind() override;

 private:
  int fd_;
};
