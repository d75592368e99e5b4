// text_reader.h - the lines of a text table file: read in large blocks,
// every carriage return dropped, the text ended for good at the first
// Ctrl-Z, the same on every system.
#pragma once

#include <cstddef>
#include <memory>

enum class LineRead { Line, TooLong, End };

class TextReader {
 public:
  // Reads the open file fd (not closed here).
  explicit TextReader(int fd);
  // Reads size bytes in memory, which must outlive the reader, in blocks of
  // block_size bytes (a test may make them small, to put the ends of the
  // blocks anywhere).
  TextReader(const char* bytes, std::size_t size, std::size_t block_size = 1 << 16);

  // Stores bytes into buffer until a line feed has been stored, capacity
  // bytes have been stored, or the text ends. Returns the count stored; 0 at
  // the end of the text.
  std::size_t read_piece(char* buffer, std::size_t capacity);

  // The next line, as pieces of limit + 1 bytes make it: Line when it holds
  // at most limit bytes before its line feed (or before the end of the text,
  // for a last line without one), and then line points to them, its line
  // feed replaced by a NUL, until the next call; length counts them (NULs
  // of the line's own included). TooLong when it holds more: the rest of it
  // has been read past. End when the text has no more bytes. Most lines are
  // handed out where they lie in the block, without a copy.
  LineRead next_line(const char*& line, std::size_t& length, std::size_t limit);

  // True when a read error ended the text.
  bool failed() const { return failed_; }

 private:
  bool refill();
  LineRead next_line_by_pieces(const char*& line, std::size_t& length, std::size_t limit);

  int fd_ = -1;
  const char* source_ = nullptr;  // a text in memory, and what of it is left
  std::size_t source_left_ = 0;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<char[]> line_;  // for a line that no block holds whole
  std::size_t line_size_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};
