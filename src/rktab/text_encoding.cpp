// text_encoding.cpp - detection line by line, conversion character by
// character.
#include "rktab/text_encoding.h"

#include <cstdint>
#include <cstring>

#include "rktab/cp932.h"
#include "rktab/line_reader.h"
#include "rktab/utf8.h"

namespace {

// 〓, the geta mark, the customary stand-in for a character Shift-JIS lacks.
constexpr std::string_view SJIS_STAND_IN = "\x81\xAC";
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

}  // namespace

namespace {

// The expected length of the UTF-8 sequence that begins with b: 1 for
// ASCII, 0 for a byte that begins none.
int utf8_length_of(unsigned char b) {
  return b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
}

// Eight bytes at p, at least one of them above 0x7F.
bool any_high_byte(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) != 0;
}

// One line, piece by piece: whether it is valid UTF-8 (where its first
// fault lies otherwise) and whether it holds a byte above 0x7F. A sequence
// that a piece cuts waits in carry for the next one.
class Utf8LineScan {
 public:
  void feed(std::string_view piece) {
    std::size_t i = 0;
    if (carry_size_ > 0) {
      while (carry_size_ < carry_need_ && carry_size_ < sizeof carry_ && i < piece.size()) carry_[carry_size_++] = piece[i++];
      if (carry_size_ < carry_need_) return;
      char_at(std::string_view(carry_, carry_size_), 0);
      carry_size_ = 0;
      if (faulty()) return;
    }
    while (i < piece.size()) {
      // Eight plain bytes at a time: most lines are ASCII.
      while (piece.size() - i >= 8 && !any_high_byte(piece.data() + i)) {
        i += 8;
        chars_ += 8;
        offset_ += 8;
      }
      if (i == piece.size()) break;
      auto b = static_cast<unsigned char>(piece[i]);
      if (b < 0x80) {
        ++i;
        ++chars_;
        ++offset_;
        continue;
      }
      int need = utf8_length_of(b);
      if (need > 0 && piece.size() - i < static_cast<std::size_t>(need)) {
        carry_need_ = static_cast<std::size_t>(need);
        carry_size_ = piece.size() - i;
        std::memcpy(carry_, piece.data() + i, carry_size_);
        return;
      }
      i += char_at(piece, i);
      if (faulty()) return;
    }
  }
  // The line ended: a sequence cut short by it is a fault.
  void finish() {
    if (carry_size_ > 0 && !faulty()) fault_ = offset_;
    carry_size_ = 0;
  }
  bool faulty() const { return fault_ != std::string_view::npos; }
  bool high() const { return high_; }
  std::size_t fault_offset() const { return fault_; }
  std::size_t fault_column() const { return chars_ + 1; }

 private:
  // The character at s[pos], a byte above 0x7F: its length, or 0 at a fault.
  std::size_t char_at(std::string_view s, std::size_t pos) {
    high_ = true;
    Utf8Char c = utf8_decode_at(s, pos);
    if (c.length == 0) {
      fault_ = offset_;
      return 0;
    }
    ++chars_;
    offset_ += static_cast<std::size_t>(c.length);
    return static_cast<std::size_t>(c.length);
  }

  char carry_[4];
  std::size_t carry_size_ = 0, carry_need_ = 0;
  std::size_t chars_ = 0;   // before offset_
  std::size_t offset_ = 0;  // of the next character in the line
  std::size_t fault_ = std::string_view::npos;
  bool high_ = false;
};

}  // namespace

DetectedEncoding detect_encoding(ByteSource& source, std::optional<TextEncoding> forced, bool stop_at_ctrl_z,
                                 bool& read_failed) {
  DetectedEncoding d{ENCODING_SHIFT_JIS, 0, true, 0, 0, 0, 0};
  // The encoding forced, or -1: an empty optional leaves its value's bytes
  // unset, and a comparison with it that the optimiser makes without a
  // branch on has_value reads them (memcheck reports it). Here they are read
  // only when set.
  const int forced_encoding = forced.has_value() ? *forced : -1;
  LineReader reader(source, stop_at_ctrl_z);
  bool bom = forced_encoding != ENCODING_SHIFT_JIS && reader.skip_bom();
  bool utf8_line_seen = false;
  long line_number = 0;
  Utf8LineScan line;
  std::string_view piece;
  bool line_end = false;
  while (reader.next(piece, line_end)) {
    line.feed(piece);
    if (!line_end) continue;
    line.finish();
    ++line_number;
    if (line.faulty()) {
      if (d.bad_line == 0) {
        d.bad_line = line_number;
        d.bad_offset = line.fault_offset();
        d.bad_column = line.fault_column();
      }
      ++d.bad_lines;
    } else {
      utf8_line_seen = utf8_line_seen || line.high();
    }
    if (line.high()) d.ascii_only = false;
    line = Utf8LineScan();
  }
  read_failed = reader.failed();
  if (bom) d.ascii_only = false;
  if (forced_encoding == ENCODING_SHIFT_JIS) {
    d.bad_line = 0;
    d.bad_offset = 0;
    d.bad_column = 0;
    d.bad_lines = 0;
    return d;
  }
  if (bom || forced_encoding == ENCODING_UTF8 || utf8_line_seen) {
    d.encoding = ENCODING_UTF8;
    d.bom_length = bom ? UTF8_BOM.size() : 0;
  } else {
    d.bad_line = 0;
    d.bad_offset = 0;
    d.bad_column = 0;
    d.bad_lines = 0;
  }
  return d;
}

DetectedEncoding detect_encoding(std::string_view text, std::optional<TextEncoding> forced) {
  MemorySource source(text);
  bool read_failed = false;
  return detect_encoding(source, forced, false, read_failed);
}

SjisLine utf8_line_to_sjis(std::string_view line) {
  SjisLine out;
  out.bytes.reserve(line.size());
  out.columns.reserve(line.size() + 1);
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < line.size(); ++column) {
    Utf8Char c = utf8_decode_at(line, pos);
    std::size_t before = out.bytes.size();
    if (c.length == 0) {
      out.faults.push_back({pos, column, 0, 1});
      out.bytes += SJIS_STAND_IN;
      pos += 1;
    } else {
      if (!cp932_append(out.bytes, c.code)) {
        out.faults.push_back({pos, column, c.code, c.length});
        out.bytes += SJIS_STAND_IN;
      }
      pos += static_cast<std::size_t>(c.length);
    }
    // Every byte just added gets its character's column: "aあ" becomes 3 bytes with columns 1, 2,
    // 2, and the final push adds 3.
    out.columns.insert(out.columns.end(), out.bytes.size() - before, column);
  }
  out.columns.push_back(column);
  return out;
}

Utf8Text sjis_to_utf8(std::string_view bytes) {
  Utf8Text out;
  // Enough for two-byte characters that become three bytes; half-width katakana grow from one byte
  // to three, so the string may still reallocate.
  out.text.reserve(bytes.size() * 3 / 2);
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < bytes.size(); ++column) {
    Cp932Char c = cp932_decode_at(bytes, pos);
    if (c.length == 0) {
      // The whole span becomes one U+FFFD and one column, since the continue still advances
      // column.
      std::size_t length = cp932_span(bytes, pos);
      out.faults.push_back({pos, column, 0, static_cast<int>(length)});
      utf8_append(out.text, REPLACEMENT_CHARACTER);
      pos += length;
      continue;
    }
    if (!cp932_round_trips(bytes.substr(pos, static_cast<std::size_t>(c.length)))) {
      out.faults.push_back({pos, column, c.code, c.length});
      utf8_append(out.text, REPLACEMENT_CHARACTER);
    } else {
      utf8_append(out.text, c.code);
    }
    pos += static_cast<std::size_t>(c.length);
  }
  return out;
}
