// entry_line.cpp - the exact writer of an entry's line: the text form's
// escaping, byte by byte.
#include "entry_line.h"

#include "text_form.h"

char* append_entry_line(char* q, const std::uint8_t* rec, const RecordFields& f) {
  q = append_roma(q, rec + 1, f.roma_length);
  if (f.conv_attr != 0) {
    *q++ = ' ';
    *q++ = '/';
    q = append_conv_attr_letters(q, f.conv_attr);
  }
  *q++ = ' ';
  *q++ = '=';
  std::size_t pos = f.roma_length + 5;
  for (unsigned i = 0; i < f.candidate_count; ++i) {
    std::size_t k = rec[pos];
    *q++ = ' ';
    q = append_candidate(q, rec + pos + 1, k);
    pos += k + 2;
  }
  return q;
}
