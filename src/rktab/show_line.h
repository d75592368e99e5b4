// show_line.h - one line of the text form, as the core's writer made it in
// Shift-JIS, in UTF-8 for show: shown only when its bytes come back
// unchanged from UTF-8 (code page 932 maps a few characters from two byte
// sequences to one, and some bytes are no character at all), so that no
// table is ever shown altered and build gives back the same bytes. An
// entry may instead be shown with each character held in a second code
// (87 90 for ≒, whose standard code is 81 e0) put in its standard code,
// which is what a build of the text then writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"
#include "rktab/reporter.h"

// A character that does not come back, as sjis_to_utf8 finds it.
struct ShowFault {
  std::string bytes;   // its bytes
  char32_t code = 0;   // what they decode to; 0: no character
};

// Sets utf8 to the line in UTF-8 and returns true, or returns false with
// every character of it that would not come back the same, in line order.
bool show_line(std::string_view sjis, std::string& utf8, std::vector<ShowFault>& faults);

// Puts each character of the record's roma string and candidates that is
// held in a second code into its standard code, in place (both take two
// bytes), and appends each one put so to changed. The record must be sound
// (check_record); its lengths stay as they are.
void put_standard_codes(std::uint8_t* record, const RecordFields& fields, std::vector<ShowFault>& changed);

// The bytes a sound record takes: its roma string, the fixed fields and the
// candidates.
std::size_t record_size(const std::uint8_t* record, const RecordFields& fields);

// "the bytes 85 40 are no Shift-JIS character", "≒ (bytes 87 90) comes back
// from UTF-8 as 81 e0", in the reporter's language; a list of them joined
// as the language joins a list.
std::string describe_show_fault(const ShowFault& fault, const Reporter& reporter);
std::string describe_show_faults(const std::vector<ShowFault>& faults, const Reporter& reporter);
// "≒ (bytes 87 90) is shown as the standard character, which a build
// writes as 81 e0", for each character put in its standard code, joined.
std::string describe_standard_codes(const std::vector<ShowFault>& changed, const Reporter& reporter);
