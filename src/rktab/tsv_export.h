// tsv_export.h - a table as a tab-separated roma-ji table: each entry's roma
// string and first candidate as a rule, the attributes T, N and M as the
// pending rules that do the same (tsv_attributes.h), and counts of what the
// form cannot hold. Strings are UTF-8; the caller converts the table's
// Shift-JIS first (and keeps back what does not convert).
//
// The rules type as the table does (typing.h, tsv_typing.h), but for what
// the counts and names below say. import_tsv reads them back as a table
// that types the same; its entries and attributes differ where the same
// behaviour has two forms (the manual says where).
#pragma once

#include <string>
#include <vector>

#include "rktab/tsv_attributes.h"

struct TsvEntry {
  std::string roma;
  std::string first;         // the first candidate; empty when there is none
  int further = 0;           // how many candidates follow the first
  unsigned char conv_attr = 0;
  bool hidden = false;       // never written
};

struct TsvOutRule {
  std::string input, output, pending;
};

struct TsvExport {
  std::vector<TsvOutRule> rules;   // the entries in the given order, then the
                                   // attribute rules ascending by input
  long entries_written = 0;
  long attribute_rules = 0;        // rules written for T, N and M
  // What the form cannot hold:
  long hidden = 0;                 // hidden entries, left out
  long further_candidates = 0;     // candidates after the first, left out
  long entries_with_further = 0;   // the entries that had them
  long conversion_attributes = 0;  // written entries whose attribute byte (H
                                   // apart) is lost
  long unwritable = 0;             // entries with a tab, CR or LF in a string
  long shadowed_rules = 0;         // attribute rules an entry shadows
                                   // (tsv_attributes.h), not written
  std::string open_point_letters;  // letters whose T or M rules their own
                                   // entry of one byte shadows
  long unexpressed_attributes = 0; // characters whose attribute byte the
                                   // written rules do not give back
  std::string unexpressed_characters;  // those whose T, M, N or B (before
                                       // an M) would change typing, ascending
  std::vector<std::string> named_inputs;  // the unwritable entries' roma
                                          // strings, in the given order
};

TsvExport export_tsv(const std::vector<TsvEntry>& entries, const CharAttrTable& attr);

// The rules as the file's text: a line per rule, LF line ends, no
// byte-order mark; "{" in INPUT and PENDING written as {{}, so that it is
// not read as the start of a special key.
std::string format_tsv(const std::vector<TsvOutRule>& rules);
