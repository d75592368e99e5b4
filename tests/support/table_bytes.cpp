// table_bytes.cpp - the tests' own table layout, written from the file format
// and not from the program's code.
#include "table_bytes.h"

#include <algorithm>
#include <stdexcept>

#include "hex.h"

// Writes table files from plain entries and reads them back strictly, so that tests can compare
// bytes or entries. build_table sorts the entries, groups them by first byte, and joins the
// results of group_bytes and entry_bytes behind a header of 800 bytes. decode_table goes the other
// way and stops at the first broken rule, which it names in error. The small builders can also be
// called alone, to make a deliberately odd table. Offsets in the group index count from the start
// of the table, not of the file.
std::array<int, 256> default_char_attr() {
  std::array<int, 256> a{};
  for (const char* p = "bcdfghjklmnpqrstvwxyz"; *p != '\0'; ++p) {
    // 'b' and 'p' come to 0x09, 'm' to 0x0d, 'n' to 0x03 and the other consonants to 0x01;
    // everything else stays 0.
    int v = 0x01;
    if (*p == 'b' || *p == 'm' || *p == 'p') v |= 0x08;
    if (*p == 'm') v |= 0x04;
    if (*p == 'n') v |= 0x02;
    a[static_cast<unsigned char>(*p)] = v;
    a[static_cast<unsigned char>(*p - 'a' + 'A')] = v;
  }
  return a;
}

// Low byte first: 0x1234 gives 34 12. Bits above the sixteenth are dropped.
std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string table_header_bytes(std::uint16_t table_offset, const std::string& char_attr,
                               const std::string& magic, const std::string& group_area,
                               std::uint16_t table_size) {
  // With a magic of 16 bytes the fields come to 16 + 8 + 2 + 2 + 4 + 256 + 512 = 800. Another
  // length shifts all that follows, and the resize below still makes the total 800.
  std::string h = magic;
  h += hex_text("20 00 20 00 20 01 00 02");
  h += le16(table_offset);
  h += le16(table_size);
  h += std::string(4, '\0');
  h += char_attr.empty() ? std::string(256, '\0') : char_attr;
  h += group_area.empty() ? std::string(512, '\0') : group_area;
  h.resize(800, '\0');
  return h;
}

std::string entry_bytes(const std::string& roma, int conv_attr,
                        const std::vector<std::string>& candidates, std::size_t slack) {
  // A length that does not fit its field would be written wrapped, and the
  // test would check a table other than the one it means.
  if (roma.size() > 255) throw std::length_error("roma string over 255 bytes");
  for (const std::string& c : candidates)
    if (c.size() > 255) throw std::length_error("candidate over 255 bytes");
  if (candidates.size() > 0xFFFF) throw std::length_error("more than 65535 candidates");
  std::string rec;
  rec += static_cast<char>(roma.size());
  rec += roma;
  rec += '\0';
  rec += static_cast<char>(conv_attr);
  rec += le16(static_cast<unsigned>(candidates.size()));
  for (const std::string& c : candidates) {
    rec += static_cast<char>(c.size());
    rec += c;
    rec += '\0';
  }
  // Slack is counted in the entry length but belongs to no field, so decode_table refuses an entry
  // that has any.
  rec.append(slack, '\xee');
  if (rec.size() + 2 > 0xFFFF) throw std::length_error("entry over 65535 bytes");
  // The length includes its own two bytes: roma "a" with one candidate of two bytes makes a rec of
  // 10 bytes and a length of 12.
  return le16(static_cast<unsigned>(rec.size() + 2)) + rec;
}

std::string group_bytes(int count) { return le16(static_cast<unsigned>(count)); }

namespace {

// Compares bytes as unsigned, so that 0x82 sorts after 'a' even where char is signed.
bool roma_before(const TableEntry& a, const TableEntry& b) {
  return std::lexicographical_compare(
      a.roma.begin(), a.roma.end(), b.roma.begin(), b.roma.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

}  // namespace

std::string build_table(const std::vector<TableEntry>& entries, const std::array<int, 256>& char_attr) {
  std::vector<TableEntry> sorted(entries);
  std::sort(sorted.begin(), sorted.end(), roma_before);
  // The empty group in front takes offset 0, so the first real group starts at 2 and an index of 0
  // can mean that a byte has no entries.
  std::string table = le16(0);
  std::array<unsigned, 256> index{};
  for (std::size_t i = 0; i < sorted.size();) {
    auto first = static_cast<unsigned char>(sorted[i].roma[0]);
    // Sorting has put equal first bytes side by side, so i to j is one whole group.
    std::size_t j = i;
    while (j < sorted.size() && static_cast<unsigned char>(sorted[j].roma[0]) == first) ++j;
    index[first] = static_cast<unsigned>(table.size());
    table += group_bytes(static_cast<int>(j - i));
    for (; i < j; ++i) table += entry_bytes(sorted[i].roma, sorted[i].conv_attr, sorted[i].candidates);
  }
  std::string attrs, groups;
  for (int b = 0; b < 256; ++b) {
    attrs += static_cast<char>(char_attr[b]);
    groups += le16(index[b]);
  }
  return table_header_bytes(800, attrs, "KOV_RK  05000000", groups,
                            static_cast<std::uint16_t>(table.size())) +
         table;
}

// On a fault the result still holds what was decoded before it; an empty error means that every
// check passed.
DecodedTable decode_table(const std::string& file) {
  DecodedTable t;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  auto word = [&](std::size_t i) { return byte(i) | (byte(i + 1) << 8); };
  auto fail = [&](const char* why) {
    t.error = why;
    return t;
  };
  // The header and the word of the empty leading group.
  if (file.size() < 802) return fail("shorter than 802 bytes");
  // A wrong magic does not return yet: the size, attributes and index are filled in first.
  if (file.compare(0, 16, "KOV_RK  05000000") != 0) t.error = "magic";
  t.table_size = word(26);
  for (int b = 0; b < 256; ++b) {
    t.char_attr[b] = byte(32 + b);
    t.group_index[b] = word(288 + 2 * b);
  }
  if (!t.error.empty()) return t;
  if (file.compare(16, 8, hex_text("20 00 20 00 20 01 00 02")) != 0) return fail("fixed words");
  if (word(24) != 800) return fail("table_offset");
  if (file.compare(28, 4, std::string(4, '\0')) != 0) return fail("reserved bytes not zero");
  if (file.size() != 800u + t.table_size) return fail("file size is not 800 + table_size");
  if (t.table_size > 32767) return fail("table_size over 32767");
  if (word(800) != 0) return fail("leading group not empty");
  const std::size_t end = file.size();
  std::size_t pos = 802;
  int last_first = -1;
  std::array<bool, 256> seen{};
  bool have_previous = false;
  while (pos < end) {
    if (pos + 2 > end) return fail("group word cut off");
    // Relative to the table, as the index stores it.
    const std::size_t group_at = pos - 800;
    const int count = word(pos);
    pos += 2;
    ++t.groups;
    if (count == 0) return fail("empty group");
    for (int i = 0; i < count; ++i) {
      const std::size_t start = pos;
      // The parts of fixed size: length 2, roma length 1, NUL 1, attribute 1, candidate count 2.
      // The roma bytes come on top, once r is known.
      if (pos + 7 > end) return fail("entry cut off");
      const std::size_t length = word(pos);
      if (start + length > end) return fail("entry_length past the end");
      const std::size_t r = byte(pos + 2);
      if (pos + 7 + r > end) return fail("roma cut off");
      TableEntry e;
      e.roma = file.substr(pos + 3, r);
      if (byte(pos + 3 + r) != 0) return fail("roma without NUL");
      e.conv_attr = byte(pos + 4 + r);
      const int candidates = word(pos + 5 + r);
      std::size_t p = pos + 7 + r;
      for (int j = 0; j < candidates; ++j) {
        // Room for the length byte and the NUL; k is added once it has been read.
        if (p + 2 > end) return fail("candidate cut off");
        const std::size_t k = byte(p);
        if (k == 0) return fail("empty candidate");
        if (p + 2 + k > end || byte(p + 1 + k) != 0) return fail("candidate without NUL");
        e.candidates.push_back(file.substr(p + 1, k));
        p += k + 2;
      }
      // The fields must end exactly where the length says, with no gap and no overlap.
      if (p != start + length) return fail("entry_length differs from its fields");
      if (e.roma.empty()) return fail("empty roma string");
      const int first = static_cast<unsigned char>(e.roma[0]);
      if (i == 0) {
        // Strictly rising first bytes also rule out a second group for the same byte.
        if (first <= last_first) return fail("groups out of order");
        if (t.group_index[first] != static_cast<int>(group_at))
          return fail("group_index does not point at its group");
        seen[first] = true;
        last_first = first;
      } else if (first != last_first) {
        return fail("entry in the wrong group");
      }
      // The order is strict, so a repeated roma string fails here as well. The check runs across
      // group borders.
      if (have_previous && !roma_before(t.entries.back(), e))
        return fail("entries out of order or repeated");
      t.entries.push_back(e);
      have_previous = true;
      pos = p;
    }
  }
  // The loop above checked the index of bytes that have a group; this covers the rest.
  for (int b = 0; b < 256; ++b)
    if (!seen[b] && t.group_index[b] != 0) return fail("group_index set for a byte without entries");
  return t;
}

std::string describe(const TableEntry& e) {
  std::string out = "roma [" + as_hex(e.roma) + "] attr " + std::to_string(e.conv_attr) + " candidates";
  for (const std::string& c : e.candidates) out += " [" + as_hex(c) + "]";
  return out;
}

bool operator==(const TableEntry& a, const TableEntry& b) {
  return a.roma == b.roma && a.conv_attr == b.conv_attr && a.candidates == b.candidates;
}

// Each candidate ends in a NUL and one more NUL ends the list: "a", "b" gives 61 00 62 00 00, and
// no candidates give a single 00. An empty candidate would end the list early for
// block_candidates.
std::string candidate_block(const std::vector<std::string>& candidates) {
  std::string block;
  for (const std::string& c : candidates) {
    block += c;
    block += '\0';
  }
  block += '\0';
  return block;
}

std::vector<std::string> block_candidates(const std::string& block) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < block.size() && block[pos] != '\0') {
    std::size_t end = block.find('\0', pos);
    // A last candidate without its NUL runs to the end of the block.
    if (end == std::string::npos) end = block.size();
    out.push_back(block.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}
