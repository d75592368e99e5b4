// command_support.cpp - the messages around the files of a command.
#include "rktab/command_support.h"

#include <cerrno>
#include <cstring>

#include "messages.h"
#include "rktab/arguments.h"
#include "rktab/display.h"
#include "text_form.h"

// Opens and commits a command's files, reports what fails, and prints diagnostics. System errors
// go through say_file_failed, which gets the wording from reason_of and picks a message with or
// without a reason. DiagnosticPrinter gathers formatted diagnostics in one buffer and passes them
// to the reporter in blocks. A message said directly while a printer still holds text would
// therefore come out ahead of those diagnostics, so flush the printer or end its scope first.
std::string reason_of(int error, const Reporter& reporter) {
  const RktabText* text = nullptr;
  switch (error) {
    case 0: return "";
    case ENOENT: text = &RKT_REASON_NO_SUCH_FILE; break;
    case EISDIR: text = &RKT_REASON_IS_DIRECTORY; break;
    case EACCES:
    case EPERM: text = &RKT_REASON_PERMISSION; break;
    case ENOSPC: text = &RKT_REASON_NO_SPACE; break;
    case ENOTDIR: text = &RKT_REASON_NOT_DIRECTORY; break;
    case ENAMETOOLONG: text = &RKT_REASON_NAME_TOO_LONG; break;
    case EFBIG: text = &RKT_REASON_FILE_TOO_LARGE; break;
    case EROFS: text = &RKT_REASON_READ_ONLY; break;
    case EBADF: text = &RKT_REASON_CLOSED; break;
    // Returning a std::string copies the system's text at once; a later strerror call may
    // overwrite the buffer it points to.
    default: return std::strerror(error);
  }
  return reporter.text(*text);
}

void say_file_failed(Reporter& reporter, const RktabText& plain, const RktabText& because, const char* name,
                     int error) {
  std::string reason = reason_of(error, reporter);
  // Error 0 gives the empty reason, so the plain text is used, which takes the name alone.
  if (reason.empty())
    reporter.say(plain, display_name(name).c_str());
  else
    reporter.say(because, display_name(name).c_str(), reason.c_str());
}

bool open_input(InputFile& in, const char* name, Reporter& reporter) {
  switch (in.open(name)) {
    case INPUT_OK: return true;
    case INPUT_CANNOT_OPEN: say_file_failed(reporter, RKT_ERR_OPEN, RKT_ERR_OPEN_BECAUSE, name, in.error()); break;
    case INPUT_CANNOT_READ: say_read_failed(reporter, name, in); break;
  }
  return false;
}

void say_read_failed(Reporter& reporter, const char* name, const InputFile& in) {
  say_file_failed(reporter, RKT_ERR_READ, RKT_ERR_READ_BECAUSE, name, in.error());
}

bool open_output(OutputFile& out, const char* name, const FileIdentity& source, Reporter& reporter,
                 bool text) {
  if (out.open(name, source, text)) return true;
  std::string shown = display_name(name);
  // The first two refusals have messages of their own and no system reason; the rest are explained
  // by out.error().
  switch (out.refusal()) {
    case Refusal::is_source: reporter.say(RKT_ERR_OUTPUT_IS_INPUT, shown.c_str()); break;
    case Refusal::foreign_link: reporter.say(RKT_ERR_CREATE_FOREIGN_LINK, shown.c_str()); break;
    default: say_file_failed(reporter, RKT_ERR_CREATE, RKT_ERR_CREATE_BECAUSE, name, out.error()); break;
  }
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
      // False although the output is in place: build_command then ends with status 1.
      return false;
    case CommitOutcome::failed:
      break;
  }
  if (out.to_standard_output())
    reporter.say(RKT_ERR_STDOUT);
  else
    say_file_failed(reporter, RKT_ERR_WRITE, RKT_ERR_WRITE_BECAUSE, name, out.error());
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

// The display name is made once and kept, but the reporter is held by reference and must outlive
// the printer, whose destructor still writes to it.
DiagnosticPrinter::DiagnosticPrinter(const char* file, Reporter& reporter)
    : shown_(display_name(file)), reporter_(reporter) {}

// What memory allowed to be formatted still goes out on the way of an
// exception.
DiagnosticPrinter::~DiagnosticPrinter() {
  // An exception leaving a destructor ends the program through std::terminate, so none may get out
  // of here.
  try {
    flush();
  } catch (...) {
    // A test's capture that cannot grow: the message that memory ran out
    // comes next anyway.
  }
}

void DiagnosticPrinter::diagnostic(const Diagnostic& d) {
  pending_ += format_diagnostic(shown_, d, reporter_.language());
  // Tested after appending, so a block can exceed 65536 bytes by part of its last diagnostic, and
  // no diagnostic is split between blocks.
  if (pending_.size() >= (1u << 16)) flush();
}

void DiagnosticPrinter::flush() {
  if (!pending_.empty()) reporter_.write(pending_);
  // Cleared only after the write: if that throws, the text stays pending and the destructor tries
  // it again.
  pending_.clear();
}
