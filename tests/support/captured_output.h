// captured_output.h - the program's output layer caught in a temporary file.
#pragma once

#include <cstdio>
#include <string>

// Points the output layer at a temporary file for as long as it lives, then
// back at standard output. bytes() flushes the layer and returns everything
// written since the capture began, exactly as it reached the file; flushed()
// tells whether the layer reported every write as done.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string bytes();
  bool flushed() const { return flushed_; }

 private:
  std::FILE* file_;
  bool flushed_ = true;
};
