// command_support.cpp - the messages around the files of a command.
#include "rktab/command_support.h"

#include "messages.h"
#include "rktab/arguments.h"
#include "rktab/display.h"
#include "text_form.h"

bool open_input(InputFile& in, const char* name, Reporter& reporter) {
  switch (in.open(name)) {
    case INPUT_OK: return true;
    case INPUT_CANNOT_OPEN: reporter.say(RKT_ERR_OPEN, display_name(name).c_str()); break;
    case INPUT_CANNOT_READ: reporter.say(RKT_ERR_READ, display_name(name).c_str()); break;
  }
  return false;
}

bool open_output(OutputFile& out, const char* name, const FileIdentity& source, Reporter& reporter,
                 bool text) {
  if (out.open(name, source, text)) return true;
  std::string shown = display_name(name);
  if (same_file(identity_of(std::string(name)), source))
    reporter.say(RKT_ERR_OUTPUT_IS_INPUT, shown.c_str());
  else
    reporter.say(RKT_ERR_CREATE, shown.c_str());
  return false;
}

bool commit_output(OutputFile& out, const char* name, Reporter& reporter) {
  // Made before the file is put in place: once it is, nothing may fail.
  const std::string unconfirmed = reporter.format(RKT_ERR_UNCONFIRMED, display_name(name).c_str());
  switch (out.commit()) {
    case CommitOutcome::committed:
      return true;
    case CommitOutcome::unconfirmed:
      reporter.write(unconfirmed);
      return false;
    case CommitOutcome::failed:
      break;
  }
  if (out.to_standard_output())
    reporter.say(RKT_ERR_STDOUT);
  else
    reporter.say(RKT_ERR_WRITE, display_name(name).c_str());
  return false;
}

std::string comment_block(const char* command, const char* file) {
  return format_text(TXT_COMMENT_UTF8, RKTAB_NAME, RKTAB_VERSION, RKTAB_NAME, command,
                     display_name(file).c_str(), SECTION_ATTRIBUTE, SECTION_CONVERSION);
}

void print_diagnostics(const std::vector<Diagnostic>& diagnostics, const char* file, Reporter& reporter) {
  DiagnosticPrinter printer(file, reporter);
  for (const Diagnostic& d : diagnostics) printer.diagnostic(d);
}

DiagnosticPrinter::DiagnosticPrinter(const char* file, Reporter& reporter)
    : shown_(display_name(file)), reporter_(reporter) {}

// What memory allowed to be formatted still goes out on the way of an
// exception.
DiagnosticPrinter::~DiagnosticPrinter() {
  try {
    flush();
  } catch (...) {
    // A test's capture that cannot grow: the message that memory ran out
    // comes next anyway.
  }
}

void DiagnosticPrinter::diagnostic(const Diagnostic& d) {
  pending_ += format_diagnostic(shown_, d, reporter_.language());
  if (pending_.size() >= (1u << 16)) flush();
}

void DiagnosticPrinter::flush() {
  if (!pending_.empty()) reporter_.write(pending_);
  pending_.clear();
}
