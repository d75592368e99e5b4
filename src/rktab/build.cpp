// build.cpp - build and check: a text through check_text, its diagnostics on
// standard error, and for build the table written only when there was no
// error (or, with --keep-going, from the lines without one); build takes a
// tab-separated table too, imported first. A file of another kind is
// refused.
#include <string>
#include <vector>

#include "platform.h"
#include "rktab/command_input.h"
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

// "2 errors, 1 warning", a figure of 0 left out.
std::string count_of_findings(long errors, long warnings, const Reporter& reporter) {
  std::string e = reporter.format(errors == 1 ? RKT_COUNT_ERROR : RKT_COUNT_ERRORS, errors);
  std::string w = reporter.format(warnings == 1 ? RKT_COUNT_WARNING : RKT_COUNT_WARNINGS, warnings);
  if (warnings == 0) return e;
  if (errors == 0) return w;
  return reporter.format(RKT_LIST_SEPARATOR, e.c_str(), w.c_str());
}

// The table of a tab-separated table: imported, with import's warnings,
// then read as build reads the text import writes. False after saying why
// there is none.
bool import_file(const Arguments& arguments, const char* name, CommandInput& input, TextCheck& check,
                 Reporter& reporter) {
  TsvText imported;
  if (!import_input(input, name, arguments.encoding, reporter, imported, arguments.columns, arguments.verbose))
    return false;
  CheckOptions options;
  options.builtins = arguments.builtins;
  options.language = reporter.language();
  CheckedText checked = check_text(imported.text, options);
  // What import writes passes check; only a built-in entry (--builtins) can
  // stand in the way of a rule, and its line is the text's, not the file's.
  for (Diagnostic& d : checked.diagnostics) d.line = d.column = 0;
  print_diagnostics(checked.diagnostics, name, reporter);
  check = std::move(checked);
  return true;
}

}  // namespace

int build_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  std::string output = arguments.output != nullptr ? arguments.output : default_table_name(name);
  const std::string shown_output = display_name(output);
  CommandInput input;
  if (!open_input(input.file, name, reporter)) return 1;
  // Whatever the content, the table must be one that can be made: said
  // before a line is read. Nothing is put in place unless committed.
  OutputFile out;
  if (!open_output(out, output.c_str(), input.file.identity(), reporter, false)) return 1;
  if (!tell_kind(input, name, reporter)) return 1;
  if (input.kind.kind == KIND_TABLE) {
    say_kind(input.kind, name, reporter);
    return 1;
  }
  TextCheck check;
  if (input.kind.kind == KIND_TSV ? !import_file(arguments, name, input, check, reporter)
                                  : !check_input(arguments, name, input, check, reporter))
    return 1;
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
  long errors = 0, warnings = 0;
  for (const char* name : arguments.files) {
    CommandInput input;
    TextCheck check;
    if (!open_input(input.file, name, reporter) || !tell_kind(input, name, reporter)) {
      status = 1;
      continue;
    }
    if (input.kind.kind != KIND_TEXT) {
      say_kind(input.kind, name, reporter);
      status = 1;
      continue;
    }
    if (!check_input(arguments, name, input, check, reporter) || check.errors > 0) status = 1;
    errors += check.errors;
    warnings += check.warnings;
  }
  // The count of every text's errors and warnings, the summed-up ones too;
  // notes are not counted.
  if (errors > 0 || warnings > 0) reporter.say(RKT_CHECK_COUNT, count_of_findings(errors, warnings, reporter).c_str());
  return status;
}
