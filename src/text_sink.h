// text_sink.h - where a conversion's text goes: lines collected in a buffer,
// each line feed going out as CR LF (the text form's line end, on every
// platform), handed on a whole block at a time to what the sink's owner
// writes them to (a file, memory). A failed write is remembered: a text that
// lost bytes is no text. The sink prints nothing of its own.
#pragma once

#include <cstddef>
#include <string>

class TextSink {
 public:
  // The most a line built in place may take (its line end included).
  static constexpr std::size_t ROOM_LIMIT = 8192;

  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  // Bytes as they stand, each line feed as CR LF.
  void text(const char* bytes, std::size_t size);
  // A line built by its caller: size bytes (a line feed inside as CR LF),
  // then the line end.
  void line(const char* bytes, std::size_t size);

  // Lines built in place, the fast path for lines that come by the million:
  // room gives size bytes at the end of the buffer (null when size is more
  // than ROOM_LIMIT), the caller writes a line there, and line_end(end) takes
  // the bytes up to end as that line and writes CR LF after them, so the
  // room must hold the line and 2 bytes more. The line must hold no line
  // feed; bytes past end are left over. Nothing else may go in between.
  char* room(std::size_t size) { return size <= ROOM_LIMIT ? next_ : nullptr; }
  void line_end(char* end) {
    end[0] = '\r';
    end[1] = '\n';
    take_lines(end + 2);
  }
  // Many lines built in place by one writer: from next() on, while the
  // writer stays before block_end() at the start of each line, with
  // ROOM_LIMIT bytes past block_end() for the last; take_lines(end) takes
  // the bytes up to end, whole lines with their line ends.
  char* next() const { return next_; }
  const char* block_end() const { return block_end_; }
  void take_lines(char* end) {
    next_ = end;
    if (next_ >= block_end_) write_block();
  }

  // Hands everything buffered on; false if any write failed.
  bool flush();
  bool failed() const { return failed_; }
  // Marks the text lost: a part of it could not be made.
  void fail() { failed_ = true; }
  // Drops what is buffered and the failure: the start of a new text.
  void reset() {
    next_ = buffer_;
    failed_ = false;
  }

 protected:
  // buffer holds block_size bytes and ROOM_LIMIT more, and outlives the sink.
  constexpr TextSink(char* buffer, std::size_t block_size)
      : buffer_(buffer), block_end_(buffer + block_size), next_(buffer) {}
  ~TextSink() = default;
  // Takes size bytes on; false when they could not be written. Not called
  // again after a failure.
  virtual bool take(const char* bytes, std::size_t size) = 0;

 private:
  // Hands the block on and moves the bytes past it to its start.
  void write_block();
  void hand_on(const char* bytes, std::size_t size);
  void put(const char* bytes, std::size_t size);

  char* const buffer_;
  char* const block_end_;
  char* next_;
  bool failed_ = false;
};

// A text in memory: bytes collects everything the sink was given, once it
// is flushed.
class MemorySink final : public TextSink {
 public:
  MemorySink() : TextSink(buffer_, BLOCK_SIZE) {}
  std::string bytes;

 private:
  static constexpr std::size_t BLOCK_SIZE = 4096;
  bool take(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  char buffer_[BLOCK_SIZE + ROOM_LIMIT];
};
