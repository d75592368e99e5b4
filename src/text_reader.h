// text_reader.h - the line pieces of a text table file: read in large
// blocks, every carriage return dropped, the text ended for good at the first
// Ctrl-Z, the same on every system.
#pragma once

#include <cstddef>
#include <memory>

class TextReader {
 public:
  // Reads the open file fd (not closed here).
  explicit TextReader(int fd);
  // Reads size bytes in memory, which must outlive the reader.
  TextReader(const char* bytes, std::size_t size);

  // Stores bytes into buffer until a line feed has been stored, capacity
  // bytes have been stored, or the text ends. Returns the count stored; 0 at
  // the end of the text.
  std::size_t read_piece(char* buffer, std::size_t capacity);
  // True when a read error ended the text.
  bool failed() const { return failed_; }

 private:
  bool refill();

  int fd_ = -1;
  std::unique_ptr<char[]> owned_;
  const char* block_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};
