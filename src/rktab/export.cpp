// export.cpp - export: a table file, binary or text, as a tab-separated
// roma-ji table (table_tsv.h); the text read as build reads it, its
// diagnostics and what the form lost on standard error. A tab-separated
// table is refused.
#include <string>
#include <vector>

#include "format.h"
#include "file_source.h"
#include "platform.h"
#include "rktab/command_input.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/table_tsv.h"
#include "rktab/text_check.h"
#include "table_reader.h"

namespace {

// Reads the binary table at fd; false after saying why it cannot.
bool table_entries(int fd, const std::string& shown, TsvEntries& out, Reporter& reporter) {
  FileSource source(fd);
  TableReader reader(source);
  TableFileEntries got = tsv_entries(reader);
  switch (got.status) {
    case ENTRIES_READ_FAILED: reporter.say(RKT_ERR_READ, shown.c_str()); return false;
    case ENTRIES_TOO_SHORT: reporter.say(RKT_ERR_TABLE_SHORT, shown.c_str()); return false;
    case ENTRIES_BROKEN: reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str()); return false;
    case ENTRIES_DONE: break;
  }
  if (got.present < got.table_size) reporter.say(RKT_WARN_TABLE_CUT, shown.c_str(), got.present, got.table_size);
  out = std::move(got.entries);
  return true;
}

// The text read as build reads it; false after its errors.
bool text_entries(const Arguments& arguments, const char* name, CommandInput& in, TsvEntries& out,
                  Reporter& reporter) {
  TextCheck check;
  if (!check_input(arguments, name, in, check, reporter)) return false;
  if (check.errors > 0) {
    reporter.say(RKT_EXPORT_NOT_WRITTEN, display_name(name).c_str());
    return false;
  }
  out = tsv_entries(check.table);
  return true;
}

// "candidates after the first: 12 (entries that have them: 5), ...": what
// the form left out.
std::string losses(const TableTsv& tsv, const Reporter& r) {
  const TsvExport& ex = tsv.exported;
  std::vector<std::string> items;
  if (ex.further_candidates > 0)
    items.push_back(r.format(RKT_EXPORT_FURTHER, ex.further_candidates, ex.entries_with_further));
  if (ex.unwritable > 0) items.push_back(r.format(RKT_EXPORT_UNWRITABLE, ex.unwritable));
  if (tsv.no_character > 0) items.push_back(r.format(RKT_EXPORT_UNCONVERTIBLE, tsv.no_character));
  if (tsv.second_form > 0) items.push_back(r.format(RKT_EXPORT_SECOND_FORM, tsv.second_form));
  if (!tsv.split_characters.empty())
    items.push_back(r.format(RKT_EXPORT_SPLIT, display_sjis(tsv.split_characters).c_str()));
  if (!ex.unexpressed_characters.empty())
    items.push_back(r.format(RKT_EXPORT_UNEXPRESSED, display_sjis(ex.unexpressed_characters).c_str()));
  std::string list;
  for (const std::string& item : items)
    list = list.empty() ? item : r.format(RKT_LIST_SEPARATOR, list.c_str(), item.c_str());
  return list;
}

}  // namespace

int export_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  CommandInput in;
  if (!open_input(in.file, name, reporter)) return 1;
  // Whatever the content, the output must be one that can be made: said
  // before a line is read.
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, in.file.identity(), reporter)) return 1;
  if (!tell_kind(in, name, reporter)) return 1;
  if (in.kind.kind == KIND_TSV) {
    say_kind(in.kind, name, reporter);
    return 1;
  }
  TsvEntries entries;
  if (in.kind.kind == KIND_TABLE ? !table_entries(in.file.descriptor(), shown, entries, reporter)
                                 : !text_entries(arguments, name, in, entries, reporter))
    return 1;

  TableTsv tsv = entries_to_tsv(entries);
  const TsvExport& ex = tsv.exported;
  std::vector<Diagnostic> warnings;
  std::string lost = losses(tsv, reporter);
  if (!lost.empty()) warnings.push_back({0, 0, SEVERITY_WARNING, reporter.format(RKT_EXPORT_LOST, lost.c_str())});
  // Those entries are written, without their attributes.
  if (ex.conversion_attributes == 1)
    warnings.push_back({0, 0, SEVERITY_WARNING, reporter.text(RKT_EXPORT_CONV_ATTR_DROPPED_ONE)});
  else if (ex.conversion_attributes > 1)
    warnings.push_back(
        {0, 0, SEVERITY_WARNING, reporter.format(RKT_EXPORT_CONV_ATTR_DROPPED, ex.conversion_attributes)});
  // Rules an entry shadows change nothing; where that rests on a point the
  // table format leaves open, the letters are named.
  if (!ex.open_point_letters.empty())
    warnings.push_back({0, 0, SEVERITY_WARNING,
                        reporter.format(RKT_EXPORT_OPEN_POINT, display_sjis(ex.open_point_letters).c_str())});
  print_diagnostics(warnings, name, reporter);
  // The last word is made before the output is in place: nothing that can
  // fail comes after it.
  const std::string summary = reporter.format(RKT_EXPORT_SUMMARY, shown.c_str(), static_cast<long>(ex.rules.size()),
                                              ex.entries_written, ex.attribute_rules, ex.hidden);
  out.write(tsv.tsv);
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(summary);
  return 0;
}
