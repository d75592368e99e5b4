// fuzz_line.cpp - any bytes as one conversion line and as one attribute line.
// The first byte chooses what the list holds beforehand (nothing, the
// built-in hidden entries, or a few plain ones) and whether the attribute
// table starts empty; the rest, cut at its first NUL like a line the reader
// hands over, is the line. A rejected line changes nothing; an accepted one
// adds exactly one entry whose strings keep their limits and whose size is
// what it adds to the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "attribute_line.h"
#include "conversion_line.h"
#include "fuzz_support.h"
#include "line_scan.h"

namespace {

struct Snapshot {
  std::vector<ConvEntry> entries;
  std::array<int, 256> counts;
  std::uint8_t char_attr[256];

  Snapshot() : entries(entry_list), counts(first_byte_count) {
    std::memcpy(char_attr, table_header.char_attr_table, sizeof char_attr);
  }
  bool same_entries() const {
    if (entries.size() != entry_list.size() || counts != first_byte_count) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ConvEntry& a = entries[i];
      const ConvEntry& b = entry_list[i];
      if (a.roma != b.roma || a.conv_attr != b.conv_attr || a.candidates != b.candidates)
        return false;
    }
    return true;
  }
  bool same_attributes() const {
    return std::memcmp(char_attr, table_header.char_attr_table, sizeof char_attr) == 0;
  }
};

void prepare(std::uint8_t choice) {
  reset_program_state();
  switch (choice & 3) {
    case 1:
      for (const char* const* l = builtin_hidden_entries; *l != nullptr; ++l)
        FUZZ_CHECK(parse_conversion_line(*l) > 0);
      break;
    case 2:
      for (const char* l : {"a = x", "ka = y z", "\\; = w", "\x82\xa0 = \x83\x5c"})
        FUZZ_CHECK(parse_conversion_line(l) > 0);
      break;
    default:
      break;
  }
  if (choice & 4) std::memset(table_header.char_attr_table, 0, sizeof table_header.char_attr_table);
}

// The size the entry adds, counted from its strings.
int laid_out_size(const ConvEntry& e, bool opens_group) {
  int size = 7 + static_cast<int>(e.roma.size());
  FUZZ_CHECK(!e.candidates.empty() && e.candidates.back() == '\0');
  std::size_t pos = 0;
  while (e.candidates[pos] != '\0') {
    std::size_t k = std::strlen(e.candidates.c_str() + pos);
    FUZZ_CHECK(k >= 1 && k <= 255);
    size += static_cast<int>(k) + 2;
    pos += k + 1;
  }
  FUZZ_CHECK(pos + 1 == e.candidates.size());
  return size + (opens_group ? 2 : 0);
}

void check_conversion_line(const char* line) {
  Snapshot before;
  int result = parse_conversion_line(line);
  FUZZ_CHECK(before.same_attributes());
  if (result < 0) {
    FUZZ_CHECK(result == ERR_ROMA_TOO_LONG || result == ERR_REDEFINED || result == ERR_NO_MEMORY ||
               result == ERR_BAD_ATTRIBUTE || result == ERR_NO_EQUALS ||
               result == ERR_KANA_TOO_LONG);
    FUZZ_CHECK(before.same_entries());
    return;
  }
  FUZZ_CHECK(result > 0);
  FUZZ_CHECK(entry_list.size() == before.entries.size() + 1);
  const ConvEntry& e = entry_list.back();
  FUZZ_CHECK(e.roma.size() >= 1 && e.roma.size() <= 255);
  FUZZ_CHECK(e.roma.find('\0') == std::string::npos);
  FUZZ_CHECK((e.conv_attr & ~(CONV_ATTR_K | CONV_ATTR_F | CONV_ATTR_H | CONV_ATTR_O |
                              CONV_ATTR_C)) == 0);
  for (const ConvEntry& old : before.entries) FUZZ_CHECK(old.roma != e.roma);
  auto first = static_cast<unsigned char>(e.roma[0]);
  FUZZ_CHECK(result == laid_out_size(e, before.counts[first] == 0));
  FUZZ_CHECK(first_byte_count[first] == before.counts[first] + 1);
  FUZZ_CHECK(has_entry(e.roma));
  // The same line again is a repeat and changes nothing.
  Snapshot after;
  FUZZ_CHECK(parse_conversion_line(line) == ERR_REDEFINED);
  FUZZ_CHECK(after.same_entries());
}

void check_attribute_line(const char* line) {
  Snapshot before;
  int result = parse_attribute_line(line);
  FUZZ_CHECK(before.same_entries());
  if (result < 0) {
    FUZZ_CHECK(result == ERR_REDEFINED || result == ERR_NO_EQUALS || result == ERR_BAD_ATTRIBUTE);
    FUZZ_CHECK(before.same_attributes());
    return;
  }
  FUZZ_CHECK(result == 0);
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    if (before.char_attr[b] == table_header.char_attr_table[b]) continue;
    ++changed;
    FUZZ_CHECK(before.char_attr[b] == 0);
    FUZZ_CHECK((table_header.char_attr_table[b] & ~0x0F) == 0);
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

  prepare(data[0]);
  if (*line != '\0') check_conversion_line(line);
  prepare(data[0]);
  if (*line != '\0') check_attribute_line(line);
  reset_program_state();
  return 0;
}
