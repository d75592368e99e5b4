// command_support.cpp - the messages around the files of a command.
#include "rktab/command_support.h"

#include "messages.h"
#include "rktab/arguments.h"
#include "rktab/display.h"
#include "text_form.h"

bool input_read(const InputFile& in, const char* name, Reporter& reporter) {
  std::string shown = display_name(name);
  switch (in.status) {
    case INPUT_OK: return true;
    case INPUT_CANNOT_OPEN: reporter.say(RKT_ERR_OPEN, shown.c_str()); break;
    case INPUT_CANNOT_READ: reporter.say(RKT_ERR_READ, shown.c_str()); break;
    case INPUT_NO_MEMORY: reporter.say_as_is(RKT_ERR_NO_MEMORY); break;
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
  switch (out.commit()) {
    case CommitOutcome::committed:
      return true;
    case CommitOutcome::unconfirmed:
      reporter.say(RKT_ERR_UNCONFIRMED, display_name(name).c_str());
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
  std::string shown = display_name(file);
  std::string all;
  for (const Diagnostic& d : diagnostics) {
    all += format_diagnostic(shown, d, reporter.language());
    // A text of a million faulty lines goes out in pieces.
    if (all.size() >= (1u << 16)) {
      reporter.write(all);
      all.clear();
    }
  }
  if (!all.empty()) reporter.write(all);
}
