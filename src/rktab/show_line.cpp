// show_line.cpp - the trip to UTF-8, the check that it comes back, and the
// standard codes put in a record.
#include "rktab/show_line.h"

#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/text_encoding.h"
#include "rktab/utf8.h"

namespace {

// The character's standard bytes, as a string.
std::string standard_bytes(char32_t code) {
  Cp932Bytes back = cp932_encode(code);
  return std::string(reinterpret_cast<const char*>(back.bytes), static_cast<std::size_t>(back.length));
}

std::string character_of(char32_t code) {
  std::string character;
  utf8_append(character, code);
  return character;
}

// Each character of the string held in a second code of the same length,
// rewritten in place; bytes that are no character are left as they are.
void put_standard(std::uint8_t* bytes, std::size_t size, std::vector<ShowFault>& changed) {
  // The view looks at the very bytes being rewritten, so a character's old bytes must be copied
  // out before they are overwritten.
  std::string_view view(reinterpret_cast<const char*>(bytes), size);
  for (std::size_t pos = 0; pos < size;) {
    Cp932Char c = cp932_decode_at(view, pos);
    if (c.length == 0) {
      pos += cp932_span(view, pos);
      continue;
    }
    Cp932Bytes e = cp932_encode(c.code);
    // For 87 90 the code is ≒, which encodes as 81 e0: the lengths agree, the first bytes differ,
    // so the two bytes are replaced. A code whose encoding has another length is left alone, since
    // the record's length bytes could not follow it.
    bool same = e.length == c.length;
    for (int i = 0; same && i < e.length; ++i) same = e.bytes[i] == bytes[pos + static_cast<std::size_t>(i)];
    if (!same && e.length == c.length) {
      changed.push_back({std::string(view.substr(pos, static_cast<std::size_t>(c.length))), c.code});
      for (int i = 0; i < e.length; ++i) bytes[pos + static_cast<std::size_t>(i)] = e.bytes[i];
    }
    pos += static_cast<std::size_t>(c.length);
  }
}

std::string joined(const std::vector<std::string>& items, const Reporter& reporter) {
  std::string list;
  // The list so far is the first argument each time, so three items nest as ((a, b), c); no items
  // give an empty string.
  for (const std::string& item : items)
    list = list.empty() ? item : reporter.format(RKT_LIST_SEPARATOR, list.c_str(), item.c_str());
  return list;
}

}  // namespace

// On refusal utf8 keeps what it held before, so a caller may use it only after true. faults is
// emptied on each call and can serve line after line.
bool show_line(std::string_view sjis, std::string& utf8, std::vector<ShowFault>& faults) {
  Utf8Text converted = sjis_to_utf8(sjis);
  faults.clear();
  if (!converted.faults.empty()) {
    for (const CharFault& f : converted.faults)
      faults.push_back({std::string(sjis.substr(f.offset, static_cast<std::size_t>(f.length))), f.code});
    return false;
  }
  utf8 = std::move(converted.text);
  return true;
}

// Only string bytes are handed on, never a length byte, so the walk still finds each candidate.
// With a roma string of 2 bytes, at 1 and 2, the first candidate's length is at 7; if that is 4,
// its bytes are 8 to 11 and the next length is at 13.
void put_standard_codes(std::uint8_t* record, const RecordFields& fields, std::vector<ShowFault>& changed) {
  put_standard(record + 1, fields.roma_length, changed);
  std::size_t pos = fields.roma_length + 5;
  for (unsigned i = 0; i < fields.candidate_count; ++i) {
    std::size_t k = record[pos];
    put_standard(record + pos + 1, k, changed);
    pos += k + 2;
  }
}

std::size_t record_size(const std::uint8_t* record, const RecordFields& fields) {
  std::size_t pos = fields.roma_length + 5;
  for (unsigned i = 0; i < fields.candidate_count; ++i) pos += std::size_t{record[pos]} + 2;
  return pos;
}

std::string describe_show_fault(const ShowFault& fault, const Reporter& reporter) {
  if (fault.code == 0) return reporter.format(RKT_SHOW_NO_CHARACTER, hex_pairs(fault.bytes).c_str());
  // The strings behind these c_str() pointers are temporaries that live until the whole expression
  // ends, which covers the call.
  return reporter.format(RKT_SHOW_SECOND_FORM, character_of(fault.code).c_str(), hex_pairs(fault.bytes).c_str(),
                         hex_pairs(standard_bytes(fault.code)).c_str());
}

std::string describe_show_faults(const std::vector<ShowFault>& faults, const Reporter& reporter) {
  std::vector<std::string> items;
  for (const ShowFault& f : faults) items.push_back(describe_show_fault(f, reporter));
  return joined(items, reporter);
}

std::string describe_standard_codes(const std::vector<ShowFault>& changed, const Reporter& reporter) {
  std::vector<std::string> items;
  // f.bytes holds the bytes from before the rewrite; the new ones are encoded again from the code,
  // which is the same for both.
  for (const ShowFault& f : changed)
    items.push_back(reporter.format(RKT_SHOW_STANDARD_CODE, character_of(f.code).c_str(),
                                    hex_pairs(f.bytes).c_str(), hex_pairs(standard_bytes(f.code)).c_str()));
  return joined(items, reporter);
}
