// block_bytes.cpp - hex and text blocks to bytes. See README.md for the
// tokens; the comments here say why they work as they do.
#include "block_bytes.h"

#include "hex.h"
#include "numbers.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

// A generous bound on what one block may stand for: the largest case (a
// 10 MB line) fits, a typo such as 00*99999999999 does not eat the machine.
constexpr unsigned long long kMaxBytes = 64ull << 20;
constexpr int kMaxDepth = 8;  // includes and "same as" chains

std::string where(const Sources& s, int line) { return s.file->path + ":" + std::to_string(line); }

[[noreturn]] void fail(const Sources& s, int line, const std::string& what) {
  throw FormatError(where(s, line) + ": " + what);
}

Bytes repeated(const Bytes& piece, unsigned long long n, const Sources& s, int line) {
  if (piece.size() * n > kMaxBytes) fail(s, line, "a repetition of more than 64 MiB");
  Bytes out;
  out.reserve(piece.size() * n);
  for (unsigned long long i = 0; i < n; ++i) out += piece;
  return out;
}

Bytes bytes_of(const Block& b, const Sources& s, int depth);

// The block that "same as NAME" or "{include NAME}" in hex means: a define of
// the file, else an input of the case.
const Block& named_block(const std::string& name, const Sources& s, int line) {
  auto d = s.file->defines.find(name);
  if (d != s.file->defines.end()) return d->second;
  if (s.the_case)
    for (const Block& b : s.the_case->inputs)
      if (b.name == name) return b;
  fail(s, line, "no define or input named " + name);
}

// ---------------------------------------------------------------- hex

// The tests' one hex reader, with {include NAME} resolved to the bytes of a
// define or an input of the case.
Bytes hex_bytes(const Block& b, const Sources& s, int depth) {
  std::string text;
  for (const std::string& l : b.lines) text += l + "\n";
  auto include = [&](const std::string& name, int line) {
    if (depth >= kMaxDepth) fail(s, line, "includes nest too deep");
    return bytes_of(named_block(name, s, line), s, depth + 1);
  };
  try {
    return hex_text(text, include, b.line + 1);
  } catch (const HexError& e) {
    fail(s, e.line, e.what());
  }
}

// ---------------------------------------------------------------- text

// The lines of a shared text, parts/NAME.txt, without the file's last line end.
std::vector<std::string> part_lines(const std::string& name, const Sources& s, int line) {
  std::ifstream in(s.parts_dir + "/" + name + ".txt", std::ios::binary);
  if (!in)
    fail(s, line, "no define " + name + " in this file and no " + name + ".txt in " + s.parts_dir);
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Lines with each "{include NAME k=v ...}" line replaced by the lines of NAME
// (a text define, else parts/NAME.txt), {k} in them replaced by v.
std::vector<std::string> with_includes(const std::vector<std::string>& lines, int first_line,
                                       const Sources& s, int depth) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    int line = first_line + static_cast<int>(i);
    if (l.compare(0, 9, "{include ") != 0 || l.back() != '}') {
      out.push_back(l);
      continue;
    }
    if (depth >= kMaxDepth) fail(s, line, "includes nest too deep");
    std::istringstream words(l.substr(9, l.size() - 10));
    std::string name, arg;
    words >> name;
    std::vector<std::string> included;
    auto d = s.file->defines.find(name);
    if (d != s.file->defines.end()) {
      if (d->second.kind != BlockKind::ShiftJis && d->second.kind != BlockKind::Utf8)
        fail(s, line, "{include " + name + "} in a text block needs a text define");
      included = with_includes(d->second.lines, d->second.line + 1, s, depth + 1);
    } else {
      included = with_includes(part_lines(name, s, line), line, s, depth + 1);
    }
    while (words >> arg) {
      size_t eq = arg.find('=');
      if (eq == std::string::npos || eq == 0) fail(s, line, "include arguments are KEY=VALUE");
      std::string key = "{" + arg.substr(0, eq) + "}", value = arg.substr(eq + 1);
      bool used = false;
      for (std::string& text : included)
        for (size_t at; (at = text.find(key)) != std::string::npos; used = true)
          text.replace(at, key.size(), value);
      if (!used) fail(s, line, name + " has no " + key + " to replace");
    }
    out.insert(out.end(), included.begin(), included.end());
  }
  return out;
}

// One line's bytes: literal text through convert, {xNN} raw, {rep N TEXT}
// repeated, {empty} nothing. Braces that start no token are literal text.
template <class Convert>
Bytes line_bytes(const std::string& text, const Convert& convert, const Sources& s, int line) {
  Bytes out;
  std::string literal;
  auto flush = [&] {
    out += convert(literal, line);
    literal.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '{') {
      literal += text[i++];
      continue;
    }
    std::optional<unsigned char> raw;
    if (i + 4 < text.size() && text[i + 1] == 'x' && text[i + 4] == '}') raw = parse_hex_byte(text, i + 2);
    if (raw) {
      flush();
      out += static_cast<char>(*raw);
      i += 5;
    } else if (text.compare(i, 7, "{empty}") == 0) {
      i += 7;
    } else if (text.compare(i, 5, "{rep ") == 0) {
      // The TEXT runs to the matching brace, so that {rep} may hold tokens.
      size_t depth = 0, close = i;
      for (; close < text.size(); ++close) {
        if (text[close] == '{') ++depth;
        if (text[close] == '}' && --depth == 0) break;
      }
      if (close >= text.size()) fail(s, line, "unterminated {rep N TEXT}");
      size_t space = text.find(' ', i + 5);
      auto n = space < close ? parse_decimal(text.substr(i + 5, space - i - 5), 12) : std::nullopt;
      if (!n) fail(s, line, "{rep N TEXT} needs a count and a text");
      flush();
      out += repeated(line_bytes(text.substr(space + 1, close - space - 1), convert, s, line), *n,
                      s, line);
      i = close + 1;
    } else if (text.compare(i, 9, "{include ") == 0) {
      fail(s, line, "{include ...} stands alone on its line");
    } else {
      literal += text[i++];
    }
    if (out.size() > kMaxBytes) fail(s, line, "a line of more than 64 MiB");
  }
  flush();
  return out;
}

Bytes text_bytes(const Block& b, const Sources& s, int depth) {
  std::vector<std::string> lines = with_includes(b.lines, b.line + 1, s, depth);
  auto keep = [](const std::string& t, int) { return t; };
  auto to_cp932 = [&](const std::string& t, int line) { return utf8_to_cp932(t, where(s, line)); };
  const char* eol = b.crlf ? "\r\n" : "\n";
  Bytes out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Line numbers of included lines point at the block, near enough to find them.
    int line = b.line + 1 + static_cast<int>(std::min(i, b.lines.size()));
    out += b.kind == BlockKind::ShiftJis ? line_bytes(lines[i], to_cp932, s, line)
                                         : line_bytes(lines[i], keep, s, line);
    if (i + 1 < lines.size() || !b.noeol) out += eol;
  }
  return out;
}

Bytes bytes_of(const Block& b, const Sources& s, int depth) {
  switch (b.kind) {
    case BlockKind::Hex:
      return hex_bytes(b, s, depth);
    case BlockKind::ShiftJis:
    case BlockKind::Utf8:
      return text_bytes(b, s, depth);
    case BlockKind::Empty:
      return "";
    case BlockKind::SameAs:
      if (depth >= kMaxDepth) fail(s, b.line, "(same as ...) chain too long");
      return bytes_of(named_block(b.same_as, s, b.line), s, depth + 1);
    case BlockKind::Absent:
    case BlockKind::Same:
    case BlockKind::Directory:
      break;
  }
  fail(s, b.line, "this block stands for no bytes");
}

}  // namespace

Bytes utf8_to_cp932(const std::string& utf8, const std::string& where) {
  if (utf8.empty()) return "";
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
    throw FormatError(where + ": iconv has no UTF-8 to CP932 conversion here");
  Bytes out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* o = &out[0];
  size_t out_left = out.size();
  // CP932 never needs more bytes than UTF-8 does, so one pass suffices.
  size_t r = iconv(cd, &in, &in_left, &o, &out_left);
  int err = errno;
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) {
    std::string bad = utf8.substr(static_cast<size_t>(in - utf8.data()), 8);
    throw FormatError(where + ": iconv cannot convert to CP932 at '" + bad + "' (" +
                      (err == EILSEQ ? "no such character" : "incomplete UTF-8") + ")");
  }
  out.resize(out.size() - out_left);
  return out;
}

Bytes block_bytes(const Block& block, const Sources& sources) {
  return bytes_of(block, sources, 0);
}

}  // namespace e2e
