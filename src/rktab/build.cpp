// build.cpp - build and check: a text through check_text, its diagnostics on
// standard error, and for build the table written only when there was no
// error (or, with --keep-going, from the lines without one).
#include <string>
#include <vector>

#include "platform.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/text_check.h"
#include "rktab/text_lines.h"
#include "table_writer.h"

namespace {

// The text's name with its extension (the last "." of its last part, when
// that part does not begin with it) replaced by ".bnt".
std::string default_table_name(const std::string& text) {
  std::size_t base = directory_length(text);
  std::size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot <= base) return text + ".bnt";
  return text.substr(0, dot) + ".bnt";
}

struct CheckedText {
  bool read = false;  // the file could be read
  InputFile input;
  TextCheck check;
};

CheckedText check_file(const Arguments& arguments, const char* name, Reporter& reporter) {
  CheckedText c;
  c.input = read_input(name);
  if (!input_read(c.input, name, reporter)) return c;
  c.read = true;
  TextLines lines = read_text_lines(c.input.bytes, arguments.encoding);
  c.check = check_text(lines, arguments.builtins, reporter.language());
  print_diagnostics(c.check.diagnostics, name, reporter);
  return c;
}

}  // namespace

int build_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  std::string output = arguments.output != nullptr ? arguments.output : default_table_name(name);
  const std::string shown_output = display_name(output);
  CheckedText c = check_file(arguments, name, reporter);
  if (!c.read) return 1;
  const TextCheck& check = c.check;
  if (check.unreadable || check.memory_failed) {
    reporter.say(RKT_BUILD_NO_TABLE, shown_output.c_str());
    return 1;
  }
  if (check.errors > 0 && !arguments.keep_going) {
    reporter.say(RKT_BUILD_NOT_WRITTEN, shown_output.c_str(), display_name(name).c_str());
    return 1;
  }
  std::vector<std::uint8_t> image = build_table_image(check.table);
  OutputFile out;
  if (!open_output(out, output.c_str(), c.input.identity, reporter, false)) return 1;
  out.write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  if (!commit_output(out, output.c_str(), reporter)) return 1;
  if (check.errors > 0) {
    reporter.say(RKT_BUILD_KEPT_GOING, shown_output.c_str());
    return 1;
  }
  return 0;
}

int check_command(const Arguments& arguments, Reporter& reporter) {
  int status = 0;
  for (const char* name : arguments.files) {
    CheckedText c = check_file(arguments, name, reporter);
    if (!c.read || c.check.errors > 0) status = 1;
  }
  return status;
}
