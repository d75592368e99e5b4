// input_kind.cpp - the signature, then the lines in pieces, with what each
// line needs carried from one piece to the next: its tabs, its first bytes
// after blanks (for a header), and the bytes before an "=".
#include "rktab/input_kind.h"

#include <cstring>
#include <string>
#include <string_view>

#include "format.h"
#include "rktab/line_reader.h"
#include "text_form.h"

// Tells a binary table from a text by its first bytes, then tells the two text forms apart by
// running each line through a LineShape, which gathers tabs, a header and a spaced "=" across
// pieces. file_kind tries the signature on the raw bytes and goes on to text_kind only when it is
// absent and no read failed. Both tests rewind their source before returning, and a failed rewind
// counts as a failed read.
bool begins_as_table(ByteSource& source, bool& failed) {
  char head[TABLE_MAGIC_SIZE];
  std::size_t got = 0;
  failed = false;
  // One read may bring fewer bytes than asked for, so this repeats until head is full, the input
  // ends or a read fails.
  while (got < sizeof head) {
    long n = source.read(head + got, sizeof head - got);
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (!source.rewind()) failed = true;
  return got == sizeof head && std::memcmp(head, TABLE_MAGIC, TABLE_MAGIC_SIZE) == 0;
}

namespace {

// One line, as its pieces come.
class LineShape {
 public:
  void take(std::string_view piece) {
    for (char ch : piece) {
      auto c = static_cast<unsigned char>(ch);
      if (c == '\r') continue;
      if (c == '\0') nul = true;
      if (c == '\t') ++tabs;
      if (!is_blank(c)) content = true;
      if (equals_open_ && is_blank(c)) equals = true;
      // Held until the next byte, which may come in another piece: in "a = b" the blank before "="
      // opens it and the blank after confirms it, while "a =b" leaves equals false.
      equals_open_ = c == '=' && blank_before_;
      blank_before_ = is_blank(c);
      if (in_lead_ && is_blank(c)) continue;
      in_lead_ = false;
      // A header is short: its first bytes are enough.
      if (head_.size() <= sizeof SECTION_CONVERSION) head_ += static_cast<char>(c);
    }
  }
  bool header() const { return head_ == SECTION_ATTRIBUTE || head_ == SECTION_CONVERSION; }

  long tabs = 0;
  bool equals = false;
  bool content = false;
  bool nul = false;

 private:
  bool in_lead_ = true;
  bool blank_before_ = false;
  bool equals_open_ = false;
  std::string head_;
};

}  // namespace

KindFound text_kind(ByteSource& text) {
  KindFound found;
  long rules = 0;
  bool content = false;
  {
    LineReader lines(text, false);
    lines.skip_bom();
    LineShape shape;
    std::string_view piece;
    bool line_end = false;
    long line = 0;
    while (lines.next(piece, line_end)) {
      shape.take(piece);
      if (!line_end) continue;
      ++line;
      content = content || shape.content;
      found.nul = found.nul || shape.nul;
      if (shape.header() || (shape.tabs > 0 && shape.equals)) {
        found.sign = shape.header() ? SIGN_HEADER : SIGN_EQUALS;
        found.line = line;
        break;
      }
      if (shape.tabs >= 1 && shape.tabs <= 3) ++rules;
      shape = LineShape();
    }
    found.failed = lines.failed();
  }
  if (!text.rewind()) found.failed = true;
  // A line of tabs alone has no content yet counts as a rule, so content alone cannot decide that
  // the text is empty.
  found.empty = !content && found.sign == SIGN_NO_RULE && rules == 0;
  if (found.sign == SIGN_NO_RULE && rules > 0) {
    found.kind = KIND_TSV;
    found.sign = SIGN_NONE;
  }
  return found;
}

KindFound file_kind(ByteSource& raw, ByteSource& text) {
  KindFound found;
  if (begins_as_table(raw, found.failed)) {
    found.kind = KIND_TABLE;
    found.sign = SIGN_NONE;
    return found;
  }
  if (found.failed) return found;
  return text_kind(text);
}
