// show_line.cpp - the trip to UTF-8 and the check that it comes back.
#include "rktab/show_line.h"

#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/text_encoding.h"
#include "rktab/utf8.h"

// Converts a line and accepts it only if the conversion found no fault and the bytes survive the
// round trip. On refusal utf8 keeps its old content, and fault is reset first so that nothing from
// an earlier line remains in it.
bool show_line(std::string_view sjis, std::string& utf8, ShowFault& fault) {
  Utf8Text converted = sjis_to_utf8(sjis);
  if (!converted.faults.empty() || !cp932_round_trips(sjis)) {
    fault = ShowFault();
    if (!converted.faults.empty()) {
      const CharFault& f = converted.faults.front();
      fault.bytes.assign(sjis.substr(f.offset, static_cast<std::size_t>(f.length)));
      fault.code = f.code;
    }
    return false;
  }
  // Replaces the whole string, so a newline the caller added to the line before does not pile up.
  utf8 = std::move(converted.text);
  return true;
}

std::string describe_show_fault(const ShowFault& fault, const Reporter& reporter) {
  if (fault.code == 0) return reporter.format(RKT_SHOW_NO_CHARACTER, hex_pairs(fault.bytes).c_str());
  std::string character;
  utf8_append(character, fault.code);
  // Encoding the character again gives the bytes it would come back as, to set beside the original
  // ones.
  Cp932Bytes back = cp932_encode(fault.code);
  std::string back_bytes(reinterpret_cast<const char*>(back.bytes), static_cast<std::size_t>(back.length));
  return reporter.format(RKT_SHOW_SECOND_FORM, character.c_str(), hex_pairs(fault.bytes).c_str(),
                         hex_pairs(back_bytes).c_str());
}
