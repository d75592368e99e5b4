// file_source.h - an open file as a byte source, for the modes: read
// through the platform's primitives, and read again from the start by
// seeking there (which a pipe cannot).
#pragma once

#include "byte_source.h"

class FileSource final : public ByteSource {
 public:
  // Reads the open file fd (not closed here).
  explicit FileSource(int fd) : fd_(fd) {}
  long read(char* buffer, std::size_t size) override;
  bool rewind() override;

 private:
  int fd_;
};
