// byte_sink.h - where a conversion's output goes, as it is made: a file
// (rktab's output_file.h) or bytes kept in memory.
#pragma once

#include <string>
#include <string_view>

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False once a write failed; the conversion then stops.
  virtual bool write(std::string_view bytes) = 0;
};

// Bytes kept in memory (a test, a fuzz target, the in-memory forms).
class StringSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    text.append(bytes.data(), bytes.size());
    return true;
  }
  std::string text;
};
