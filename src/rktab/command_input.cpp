// command_input.cpp - an input's kind told and said, and the import of a
// tab-separated one.
#include "rktab/command_input.h"

#include <string>

#include "rktab/command_support.h"
#include "rktab/text_check.h"
#include "rktab/arguments.h"
#include "rktab/display.h"

// Tells the kind of an open input, words that kind as a message, and reads the input either as a
// tab-separated table or as a text to check. tell_kind must come before say_kind, since it fills
// in.kind. import_input goes through read_as_tsv and check_input straight to check_text, and both
// let text_encoding settle what --encoding may decide. Failed reads are reported here before false
// is returned, except by read_as_tsv, which leaves that to its caller.
bool tell_kind(CommandInput& in, const char* name, Reporter& reporter) {
  in.kind = file_kind(in.file, in.text);
  if (!in.kind.failed) return true;
  say_read_failed(reporter, name, in.file);
  return false;
}

void say_kind(const KindFound& kind, const char* name, Reporter& reporter) {
  const std::string shown = display_name(name);
  switch (kind.kind) {
    case KIND_TABLE: reporter.say(RKT_KIND_TABLE, shown.c_str()); return;
    case KIND_TSV: reporter.say(RKT_KIND_TSV, shown.c_str()); return;
    case KIND_TEXT: break;
  }
  std::string sign = kind.sign == SIGN_HEADER   ? reporter.format(RKT_KIND_HEADER, kind.line)
                     : kind.sign == SIGN_EQUALS ? reporter.format(RKT_KIND_EQUALS, kind.line)
                                                : reporter.format(RKT_KIND_NO_RULE);
  reporter.say(RKT_KIND_TEXT, shown.c_str(), sign.c_str());
}

std::optional<TextEncoding> text_encoding(CommandInput& in, std::optional<TextEncoding> forced) {
  // The text source has already decoded UTF-16, so a forced Shift-JIS would decode its UTF-8 bytes
  // a second time.
  if (in.text.utf16()) return ENCODING_UTF8;
  return forced;
}

bool read_as_tsv(CommandInput& in, std::optional<TextEncoding> forced) {
  bool failed = false;
  DetectedEncoding detected = detect_encoding(in.text, text_encoding(in, forced), false, failed);
  if (failed) return false;
  // Detection has already read from the text, so even the branch without decoding must rewind to
  // the first byte.
  return detected.encoding == ENCODING_SHIFT_JIS && !detected.ascii_only ? in.text.decode_shift_jis()
                                                                          : in.text.rewind();
}

bool import_input(CommandInput& in, const char* name, std::optional<TextEncoding> forced, Reporter& reporter,
                  TsvText& imported, ColumnMode columns, bool verbose) {
  const std::string shown = display_name(name);
  if (!read_as_tsv(in, forced)) {
    say_read_failed(reporter, name, in.file);
    return false;
  }
  {
    // The inner scope ends the printer, whose destructor writes the waiting warnings, so they come
    // out before the messages below.
    DiagnosticPrinter printer(name, reporter, verbose);
    imported = tsv_to_text(in.text, name, reporter.language(), printer, columns);
  }
  if (imported.read_failed) {
    say_read_failed(reporter, name, in.file);
    return false;
  }
  // One rule of either sort is enough: written 0 with attribute_rules 1 succeeds.
  if (imported.written + imported.attribute_rules > 0) return true;
  if (imported.rules_read == 0)
    reporter.say(RKT_IMPORT_NO_RULES, shown.c_str());
  else
    reporter.say(RKT_IMPORT_NOTHING, shown.c_str(), imported.rules_read);
  return false;
}

bool check_input(const Arguments& arguments, const char* name, CommandInput& input, TextCheck& check,
                 Reporter& reporter) {
  CheckOptions options;
  options.builtins = arguments.builtins;
  options.encoding = text_encoding(input, arguments.encoding);
  options.columns = arguments.columns;
  options.language = reporter.language();
  options.note_standard_attributes = arguments.command == COMMAND_CHECK;
  {
    DiagnosticPrinter printer(name, reporter, arguments.verbose);
    check = check_text(input.text, options, printer);
  }
  if (check.read_failed) {
    say_read_failed(reporter, name, input.file);
    return false;
  }
  // True means only that the text could be read; check.errors may still be above 0, and the
  // callers test it themselves.
  return true;
}
