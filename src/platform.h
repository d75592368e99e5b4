// platform.h - what differs between operating systems: standard output in
// binary mode, and replacing the binary table file without ever losing the
// old one.
#pragma once

#include <cstddef>
#include <string>

// Standard output takes bytes as they are (the output layer makes CR LF).
void use_binary_stdout();

// Writes all size bytes to fd, going on after partial writes; false when a
// write fails.
bool write_all(int fd, const void* data, std::size_t size);

// The binary table file being written. A regular file (or a name not yet
// taken) is written to a new temporary file beside its target and renamed
// over it only once complete; a device or FIFO is written in place.
struct OutputFile {
  int fd = -1;
  std::string target;     // bntfile, or the file its symbolic links lead to
  std::string temporary;  // empty when writing in place
};

// Opens the output for bntfile. False when no output file can be created: a
// missing directory, one that may not be written, a directory as bntfile.
bool open_output_file(const char* bntfile, OutputFile& out);
// Flushes the data to disk, closes, and puts the new file in place of the
// target. False when any of this failed; the temporary file is gone then.
bool commit_output_file(OutputFile& out);
// Closes and removes the temporary file; the target stays as it was.
void abandon_output_file(OutputFile& out);
