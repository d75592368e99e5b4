// table_tsv.h - a table as a tab-separated roma-ji table: the entries of a
// binary table file (read through the core's table reader) or of the Table
// a text makes (check_text), their strings converted to UTF-8, then
// export_tsv's rules and format_tsv's text. What the form cannot hold is
// counted, for the caller to say.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rktab/tsv_attributes.h"
#include "rktab/tsv_export.h"
#include "table.h"
#include "table_reader.h"

// What goes to export_tsv, and what could not.
struct TsvEntries {
  std::vector<TsvEntry> entries;
  CharAttrTable attr{};
  // Entries left out because their roma string or first candidate cannot be
  // UTF-8 unchanged: bytes that are no character of code page 932, and (the
  // others) characters held in a code other than their standard one (87 90
  // for ≒, whose standard code is 81 e0), which would come back as that.
  long no_character = 0;
  long second_form = 0;
  std::vector<std::string> left_out;  // their roma strings, Shift-JIS
};

// A text's table: its entries in the order of the table file it makes.
TsvEntries tsv_entries(const Table& table);

enum TableEntriesStatus { ENTRIES_DONE, ENTRIES_READ_FAILED, ENTRIES_TOO_SHORT, ENTRIES_BROKEN };
struct TableFileEntries {
  TableEntriesStatus status = ENTRIES_DONE;
  TsvEntries entries;
  // ENTRIES_DONE: the conversion table's bytes present in the file, and
  // those its header names; fewer when the file was cut short at a group's end.
  unsigned long present = 0;
  unsigned long table_size = 0;
};
// A binary table file, from reader's first byte (its magic is not looked at).
TableFileEntries tsv_entries(TableReader& reader);

struct TableTsv {
  TsvExport exported;      // the rules and what the form lost
  std::string tsv;         // the file's text
  long no_character = 0;   // entries left out before the export (TsvEntries)
  long second_form = 0;
  std::vector<std::string> left_out_inputs;  // their roma strings, Shift-JIS
  // The two-byte characters of the entries' roma strings that the table
  // types a byte at a time, which no rule can: none is an entry by itself,
  // and its second byte begins an entry or has T, M or N (Shift-JIS, in
  // byte order).
  std::string split_characters;
};
TableTsv entries_to_tsv(const TsvEntries& entries);

// In memory: a Table, and the bytes of a binary table file (status other
// than ENTRIES_DONE: no text).
TableTsv table_to_tsv(const Table& table);
struct TableFileTsv : TableTsv {
  TableEntriesStatus status = ENTRIES_DONE;
};
TableFileTsv table_file_to_tsv(std::string_view table_file);
