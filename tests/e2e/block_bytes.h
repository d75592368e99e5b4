// block_bytes.h - the bytes a block of a case file stands for. Hex blocks are
// annotated hex; text blocks are UTF-8, kept as written or turned into CP932
// (Shift-JIS) with iconv, with line ends and the {...} tokens of README.md.
// This is where expected bytes come from, so it knows nothing of the
// programs under test.
#pragma once

#include <string>

#include "case_file.h"

namespace e2e {

// What a block may refer to: the file's defines, the case's inputs (for
// "same as NAME") and the shared texts in parts_dir ({include NAME}).
struct Sources {
  const CaseFile* file = nullptr;
  const Case* the_case = nullptr;  // null while a define is read
  std::string parts_dir;
};

// The bytes of a hex, text, empty or "same as" block. Throws FormatError
// (FILE:LINE) for a bad token, an unknown name or text iconv cannot convert.
Bytes block_bytes(const Block& block, const Sources& sources);

// UTF-8 to CP932 with iconv; throws FormatError naming what failed.
Bytes utf8_to_cp932(const std::string& utf8, const std::string& where);

}  // namespace e2e
