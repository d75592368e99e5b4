// hex.cpp - the annotated hex reader and the hex writer of the tests.
#include "hex.h"

#include "numbers.h"

#include <cctype>
#include <optional>

namespace {

// A generous bound on what one text may stand for: the largest case (a 10 MB
// line) fits, a typo such as 00*99999999999 does not eat the machine.
constexpr unsigned long long MAX_BYTES = 64ull << 20;

// Reads hex from text[pos]; inside parentheses it stops at the ')'.
class HexReader {
 public:
  // Keeps references to text and include, so both must outlive the reader.
  HexReader(const std::string& text, const HexInclude& include, int first_line)
      : text_(text), include_(include), line_(first_line) {}

  // Each turn skips space and notes, then lets the next character choose the kind of token. Only
  // the outermost call, with in_group false, may end at the end of the text; a nested one must end
  // at its ')'.
  std::string read(bool in_group) {
    std::string out;
    for (;;) {
      skip_space();
      if (pos_ >= text_.size()) {
        if (in_group) fail("'(' without its ')*N'");
        return out;
      }
      char c = text_[pos_];
      if (c == ')') {
        if (!in_group) fail("')' without its '('");
        ++pos_;
        return out;
      } else if (c == '(') {
        // The group may span lines; a repetition that is too long is reported at its '('.
        int open_line = line_;
        ++pos_;
        // The nested call shares pos_ and line_ and returns with pos_ just after the ')', where
        // the count must stand.
        std::string group = read(true);
        out += repeated(group, count_after_star(true), open_line);
      } else if (c == '"') {
        out += string_token();
      } else if (text_.compare(pos_, 9, "{include ") == 0) {
        // Nine characters, the space included; any other text that starts with '{' ends up in
        // byte_token and fails there.
        std::size_t close = text_.find('}', pos_);
        if (close == std::string::npos) fail("unterminated {include NAME}");
        std::string name = text_.substr(pos_ + 9, close - pos_ - 9);
        pos_ = close + 1;
        if (!include_) fail("{include " + name + "} with nothing to include");
        out += include_(name, line_);
      } else {
        out += byte_token();
      }
      // Checked after each token, so that many small pieces cannot add up past the bound either.
      if (out.size() > MAX_BYTES) fail("more than 64 MiB");
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw HexError(line_, what); }

  std::string repeated(const std::string& piece, unsigned long long n, int line) const {
    // Checked before anything is reserved or copied. A count of 0 passes and gives an empty
    // string.
    if (piece.size() * n > MAX_BYTES) throw HexError(line, "a repetition of more than 64 MiB");
    std::string out;
    out.reserve(piece.size() * n);
    for (unsigned long long i = 0; i < n; ++i) out += piece;
    return out;
  }

  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') ++line_;
      // Stops at the line feed without taking it, so that the next turn counts the line.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // "*N" right after a token or a ')'; 1 when there is none.
  unsigned long long count_after_star(bool group) {
    if (pos_ >= text_.size() || text_[pos_] != '*') {
      if (group) fail("a group is written (...)*N");
      return 1;
    }
    std::size_t end = text_.find_first_of(" \t\r\n#()\"", ++pos_);
    if (end == std::string::npos) end = text_.size();
    auto n = parse_decimal(text_.substr(pos_, end - pos_), 12);
    if (!n) fail("bad repeat count");
    pos_ = end;
    return *n;
  }

  // "..." copies printable ASCII as it stands: magic strings, roma strings.
  std::string string_token() {
    std::size_t close = text_.find('"', pos_ + 1);
    std::size_t eol = text_.find('\n', pos_ + 1);
    // On a last line without a line feed eol is npos, the largest value, so any closing quote
    // found passes.
    if (close == std::string::npos || close > eol) fail("unterminated \"string\"");
    std::string piece = text_.substr(pos_ + 1, close - pos_ - 1);
    for (unsigned char c : piece)
      if (c < 0x20 || c > 0x7e) fail("a \"string\" holds printable ASCII only");
    pos_ = close + 1;
    return repeated(piece, count_after_star(false), line_);
  }

  // Two hex digits, or an even run of them glued together ("3020" for 30
  // 20, as C string pieces end up); only a lone pair takes a "*N".
  std::string byte_token() {
    std::size_t end = text_.find_first_of(" \t\r\n#()\"*", pos_);
    if (end == std::string::npos) end = text_.size();
    std::string token = text_.substr(pos_, end - pos_);
    pos_ = end;
    const std::string bad = "bad hex token '" + token + "' (two hex digits, xx*N, \"ASCII\", (...)*N)";
    if (token.empty()) fail(bad);
    std::string bytes;
    for (std::size_t i = 0; i < token.size(); i += 2) {
      auto byte = parse_hex_byte(token, i);  // an odd last digit has no pair
      if (!byte) fail(bad);
      bytes += static_cast<char>(*byte);
    }
    if (token.size() > 2 && pos_ < text_.size() && text_[pos_] == '*')
      fail("a repeat count after more than one byte: write (...)*N");
    return repeated(bytes, count_after_star(false), line_);
  }

  const std::string& text_;
  const HexInclude& include_;
  std::size_t pos_ = 0;
  int line_;
};

}  // namespace

std::string hex_text(const std::string& hex, const HexInclude& include, int first_line) {
  return HexReader(hex, include, first_line).read(false);
}

// With an empty HexInclude, an {include NAME} in the text is a fault.
std::string hex_text(const char* hex) { return hex_text(std::string(hex), HexInclude()); }

std::vector<std::uint8_t> hex_bytes(const char* hex) {
  std::string text = hex_text(hex);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string as_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // unsigned char keeps the shift from giving a negative index for bytes from 0x80 up.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string as_hex(const std::vector<std::uint8_t>& bytes) {
  return as_hex(std::string(bytes.begin(), bytes.end()));
}
