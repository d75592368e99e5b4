// line_reader.h - the lines of an input, each handed out in pieces of at
// most a block, so that no line is ever held whole, however long it is (a
// sparse file of 2 GB is one line of NULs). A line ends at a line feed,
// which no piece holds, or at the end of the input; the last line is one
// only when it holds a byte. Carriage returns are left to the reader of the
// pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "byte_source.h"

class LineReader {
 public:
  // stop_at_ctrl_z: the input ends for good at its first Ctrl-Z (0x1A), as
  // the text form's reader ends it. The source is read from where it is.
  LineReader(ByteSource& source, bool stop_at_ctrl_z);

  // Passes a UTF-8 byte-order mark at the very start; true when there was
  // one. Only before the first piece.
  bool skip_bom();
  // The next piece of the line being read, and whether the line ends with
  // it; a line may end with an empty piece. False when no line is left: the
  // input has ended, or a read failed (failed()).
  bool next(std::string_view& piece, bool& line_end);
  bool failed() const { return failed_; }

 private:
  bool refill();

  ByteSource& source_;
  bool stop_at_ctrl_z_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool in_line_ = false;    // a piece of a line that has not ended was handed out
  bool finished_ = false;   // the input ended (or a Ctrl-Z ended it)
  bool failed_ = false;
};
