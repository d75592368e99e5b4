// command_support.h - what the commands share around their files: the
// messages for an input that cannot be read and an output that cannot be
// made or written, the comment block of a text rktab writes, and the
// diagnostics of a text.
#pragma once

#include <string>
#include <vector>

#include "rktab/diagnostic.h"
#include "rktab/input_file.h"
#include "rktab/output_file.h"
#include "rktab/reporter.h"
#include "rktab/text_check.h"

// Opens the input; says why it cannot (with the system's reason where it
// gave one), and returns false then.
bool open_input(InputFile& in, const char* name, Reporter& reporter);
// Says that reading the input failed, with the system's reason.
void say_read_failed(Reporter& reporter, const char* name, const InputFile& in);
// The system's reason for an errno value in the language of the run: the
// catalogue's for the common ones, the system's text for others; "" for 0.
std::string reason_of(int error, const Reporter& reporter);

// Opens the output (name "-": standard output), refusing the input under any
// name; says why it cannot, and returns false then.
bool open_output(OutputFile& out, const char* name, const FileIdentity& source, Reporter& reporter,
                 bool text = true);
// Commits it; says what failed, and returns false then: a failed write, or
// an output put in place that could not be confirmed on disk.
bool commit_output(OutputFile& out, const char* name, Reporter& reporter);

// The comment block that opens a text rktab writes (rkconv's, in UTF-8):
// "rktab COMMAND FILE > このファイル" in its fourth line, then an empty line.
std::string comment_block(const char* command, const char* file);

// Each diagnostic on standard error, FILE:LINE:COLUMN first.
void print_diagnostics(const std::vector<Diagnostic>& diagnostics, const char* file, Reporter& reporter);

// The same as they come, in blocks: a text of a million faulty lines goes
// out in pieces, never held whole. What is left goes out with flush() or
// when the printer ends.
class DiagnosticPrinter : public DiagnosticSink {
 public:
  DiagnosticPrinter(const char* file, Reporter& reporter);
  ~DiagnosticPrinter() override;
  DiagnosticPrinter(const DiagnosticPrinter&) = delete;
  DiagnosticPrinter& operator=(const DiagnosticPrinter&) = delete;

  void diagnostic(const Diagnostic& d) override;
  void flush();

 private:
  std::string shown_;
  Reporter& reporter_;
  std::string pending_;
};
