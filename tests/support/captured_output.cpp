// captured_output.cpp - output capture for unit tests and fuzz targets.
#include "captured_output.h"

#include <stdexcept>

#include "output.h"

// Points the output layer at an unnamed temporary file; a read flushes the layer, then rereads
// that file from its start.
CapturedOutput::CapturedOutput() : file_(std::tmpfile()) {
  if (file_ == nullptr) throw std::runtime_error("std::tmpfile() failed");
  set_output(fileno(file_));
}

CapturedOutput::~CapturedOutput() {
  // Before the close, so that the layer never keeps a closed descriptor.
  set_output(1);
  std::fclose(file_);
}

std::string CapturedOutput::bytes() {
  if (!out_flush()) flushed_ = false;
  std::string all;
  std::rewind(file_);
  char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file_)) > 0) all.append(block, got);
  std::fseek(file_, 0, SEEK_END);
  return all;
}
