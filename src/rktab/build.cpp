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

// Reads the text and prints its diagnostics; false when it could not be
// read at all (said then).
bool check_file(const Arguments& arguments, const char* name, InputFile& input, TextCheck& check,
                Reporter& reporter) {
  if (!open_input(input, name, reporter)) return false;
  CheckOptions options;
  options.builtins = arguments.builtins;
  options.encoding = arguments.encoding;
  options.columns = arguments.columns;
  options.language = reporter.language();
  {
    DiagnosticPrinter printer(name, reporter);
    check = check_text(input, options, printer);
  }
  if (check.read_failed) {
    reporter.say(RKT_ERR_READ, display_name(name).c_str());
    return false;
  }
  return true;
}

}  // namespace

int build_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  std::string output = arguments.output != nullptr ? arguments.output : default_table_name(name);
  const std::string shown_output = display_name(output);
  InputFile input;
  TextCheck check;
  if (!check_file(arguments, name, input, check, reporter)) return 1;
  if (check.unreadable || check.memory_failed) {
    reporter.say(RKT_BUILD_NO_TABLE, shown_output.c_str());
    return 1;
  }
  if (check.errors > 0 && !arguments.keep_going) {
    reporter.say(RKT_BUILD_NOT_WRITTEN, shown_output.c_str(), display_name(name).c_str());
    return 1;
  }
  std::vector<std::uint8_t> image = build_table_image(check.table);
  // The last word is made before the table is put in place: nothing that
  // can fail comes after it.
  const std::string kept_going =
      check.errors > 0 ? reporter.format(RKT_BUILD_KEPT_GOING, shown_output.c_str()) : std::string();
  OutputFile out;
  if (!open_output(out, output.c_str(), input.identity(), reporter, false)) return 1;
  out.write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  if (!commit_output(out, output.c_str(), reporter)) return 1;
  if (check.errors > 0) {
    reporter.write(kept_going);
    return 1;
  }
  return 0;
}

int check_command(const Arguments& arguments, Reporter& reporter) {
  int status = 0;
  for (const char* name : arguments.files) {
    InputFile input;
    TextCheck check;
    if (!check_file(arguments, name, input, check, reporter) || check.errors > 0) status = 1;
  }
  return status;
}
