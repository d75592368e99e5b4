// fuzz_line.cpp - any bytes as one conversion line and as one attribute line.
// The first byte chooses what the table holds beforehand (nothing, the
// built-in hidden entries, or a few plain ones) and whether its attribute
// table starts empty; the rest, cut at its first NUL like a line the reader
// hands over, is the line. A rejected line changes nothing; an accepted one
// adds exactly one entry whose strings keep their limits and whose size is
// what it adds to the table. Each input gets fresh tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "attribute_line.h"
#include "conversion_line.h"
#include "format.h"
#include "fuzz_support.h"
#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "table_bytes.h"
#include "text_form.h"

namespace {

// What a parser may change in a table, copied before the call; cheaper than a
// copy of the whole table with its index.
struct Snapshot {
  std::vector<ConvEntry> entries;
  std::array<int, 256> counts{};
  std::uint8_t char_attr[256];
  int size, attribute_count;
  bool attributes_cleared;

  explicit Snapshot(const Table& t)
      : entries(t.entries()), size(t.size), attribute_count(t.attribute_count),
        attributes_cleared(t.attributes_cleared) {
    for (int c = 0; c < 256; ++c) counts[c] = t.first_byte_count(static_cast<unsigned char>(c));
    std::memcpy(char_attr, t.char_attr_table, sizeof char_attr);
  }

  bool same_entries(const Table& t) const {
    if (entries.size() != t.entry_count() || size != t.size) return false;
    for (int c = 0; c < 256; ++c)
      if (counts[c] != t.first_byte_count(static_cast<unsigned char>(c))) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ConvEntry& a = entries[i];
      const ConvEntry& b = t.entries()[i];
      if (a.roma != b.roma || a.conv_attr != b.conv_attr || a.candidates != b.candidates) return false;
    }
    return true;
  }
  bool same_attributes(const Table& t) const {
    return std::memcmp(char_attr, t.char_attr_table, sizeof char_attr) == 0 &&
           attribute_count == t.attribute_count && attributes_cleared == t.attributes_cleared;
  }
};

Table prepared(std::uint8_t choice) {
  Table table;
  switch (choice & 3) {
    case 1:
      for (const char* line : builtin_hidden_entries) FUZZ_CHECK(parse_conversion_line(table, line) > 0);
      break;
    case 2:
      for (const char* line : {"a = x", "ka = y z", "\\; = w", "\x82\xa0 = \x83\x5c"})
        FUZZ_CHECK(parse_conversion_line(table, line) > 0);
      break;
    default:
      break;
  }
  if (choice & 4) std::memset(table.char_attr_table, 0, sizeof table.char_attr_table);
  return table;
}

// The size the entry adds, counted from its strings.
int laid_out_size(const ConvEntry& e, bool opens_group) {
  const std::vector<std::string> candidates = block_candidates(e.candidates);
  FUZZ_CHECK(candidate_block(candidates) == e.candidates);  // a well-formed block
  int size = 7 + static_cast<int>(e.roma.size());
  for (const std::string& c : candidates) {
    FUZZ_CHECK(c.size() >= 1 && c.size() <= 255);
    size += static_cast<int>(c.size()) + 2;
  }
  return size + (opens_group ? 2 : 0);
}

// What the parser reports of a line lies inside it and agrees with what it
// did: the same result as without a report, the fault only on a failure,
// every part in order, and an accepted line's candidates those of its entry.
void check_parts(const char* line, int result, const LineParts& parts, const ConvEntry* entry) {
  const char* end = line + std::strlen(line);
  auto inside = [line, end](const char* p) { return p == nullptr || (p >= line && p <= end); };
  FUZZ_CHECK(inside(parts.fault) && inside(parts.key.begin) && inside(parts.key.end) &&
             inside(parts.letters.begin) && inside(parts.letters.end) && inside(parts.equals));
  FUZZ_CHECK(parts.code == (result < 0 ? result : 0));
  FUZZ_CHECK((parts.fault != nullptr) == (result < 0));
  if (parts.key.begin != nullptr) FUZZ_CHECK(parts.key.begin <= parts.key.end);
  const char* last = parts.equals;
  for (const LineSpan& c : parts.candidates) {
    FUZZ_CHECK(inside(c.begin) && inside(c.end) && c.begin < c.end && (last == nullptr || last < c.begin));
    last = c.end;
  }
  if (entry == nullptr) return;
  FUZZ_CHECK(parts.key.length == entry->roma.size());
  std::size_t count = 0;
  for (std::size_t at = 0; entry->candidates[at] != '\0'; at = entry->candidates.find('\0', at) + 1) {
    FUZZ_CHECK(count < parts.candidates.size());
    FUZZ_CHECK(parts.candidates[count].length == entry->candidates.find('\0', at) - at);
    ++count;
  }
  FUZZ_CHECK(count == parts.candidates.size());
}

void check_conversion_line(std::uint8_t choice, const char* line) {
  Table table = prepared(choice);
  const Snapshot before(table);
  {
    Table reported = prepared(choice);
    LineParts parts;
    int result = parse_conversion_line(reported, line, &parts);
    check_parts(line, result, parts, result >= 0 ? &reported.entries().back() : nullptr);
  }
  int result = parse_conversion_line(table, line);
  FUZZ_CHECK(before.same_attributes(table));
  if (result < 0) {
    FUZZ_CHECK(result == ERR_ROMA_TOO_LONG || result == ERR_REDEFINED || result == ERR_NO_MEMORY ||
               result == ERR_BAD_ATTRIBUTE || result == ERR_NO_EQUALS ||
               result == ERR_KANA_TOO_LONG);
    FUZZ_CHECK(before.same_entries(table));
    return;
  }
  FUZZ_CHECK(result > 0);
  FUZZ_CHECK(table.entry_count() == before.entries.size() + 1);
  const ConvEntry& e = table.entries().back();
  FUZZ_CHECK(e.roma.size() >= 1 && e.roma.size() <= 255);
  FUZZ_CHECK(e.roma.find('\0') == std::string::npos);
  FUZZ_CHECK((e.conv_attr & ~(CONV_ATTR_K | CONV_ATTR_F | CONV_ATTR_H | CONV_ATTR_O |
                              CONV_ATTR_C)) == 0);
  for (const ConvEntry& old : before.entries) FUZZ_CHECK(old.roma != e.roma);
  auto first = static_cast<unsigned char>(e.roma[0]);
  FUZZ_CHECK(result == laid_out_size(e, before.counts[first] == 0));
  FUZZ_CHECK(table.first_byte_count(first) == before.counts[first] + 1);
  FUZZ_CHECK(table.has_entry(e.roma));
  FUZZ_CHECK(table.size == before.size);  // the caller keeps the running size
  // The same line again is a repeat and changes nothing.
  const Snapshot after(table);
  FUZZ_CHECK(parse_conversion_line(table, line) == ERR_REDEFINED);
  FUZZ_CHECK(after.same_entries(table));
}

void check_attribute_line(std::uint8_t choice, const char* line) {
  Table table = prepared(choice);
  const Snapshot before(table);
  {
    Table reported = prepared(choice);
    LineParts parts;
    check_parts(line, parse_attribute_line(reported, line, &parts), parts, nullptr);
  }
  int result = parse_attribute_line(table, line);
  FUZZ_CHECK(before.same_entries(table));
  if (result < 0) {
    FUZZ_CHECK(result == ERR_REDEFINED || result == ERR_NO_EQUALS || result == ERR_BAD_ATTRIBUTE);
    FUZZ_CHECK(before.same_attributes(table));
    return;
  }
  FUZZ_CHECK(result == 0);
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    if (before.char_attr[b] == table.char_attr_table[b]) continue;
    ++changed;
    FUZZ_CHECK(before.char_attr[b] == 0);
    FUZZ_CHECK((table.char_attr_table[b] & ~0x0F) == 0);
  }
  FUZZ_CHECK(changed <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The line as the reader hands it over: NUL-terminated, read up to the
  // first NUL, starting at its first non-blank byte.
  std::string copy(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* line = skip_blanks(copy.c_str());
  if (*line == '\0') return 0;
  check_conversion_line(data[0], line);
  check_attribute_line(data[0], line);
  return 0;
}
