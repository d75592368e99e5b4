// byte_source.h - the bytes of an input, read in blocks from the start, and
// read again from the start where a reading needs two passes over them (the
// encoding of a text is known only at its end; a tab-separated rule learns
// only at the end whether a later one overrides it). The conversions read
// their input through it: a file (file_source.h, rktab's input_file.h) or
// bytes in memory. Nothing here holds the whole input.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes; 0 at the end, -1 on a read error.
  virtual long read(char* buffer, std::size_t size) = 0;
  // Back to the first byte; false when the bytes cannot be read again.
  virtual bool rewind() = 0;
};

// Bytes that are in memory already (a test, a fuzz target, the browser);
// they must outlive the source. step: at most that many bytes a read, so
// that a test can cut the bytes at every place a file's reads might.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t step = static_cast<std::size_t>(-1))
      : bytes_(bytes), step_(step) {}
  long read(char* buffer, std::size_t size) override {
    if (size > step_) size = step_;
    std::size_t n = bytes_.size() - pos_ < size ? bytes_.size() - pos_ : size;
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
  std::size_t pos_ = 0;
};
