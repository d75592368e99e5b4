// messages_test.cpp - the bytes the build makes of the catalogue
// (src/messages.txt), pinned for the texts where a slip in the conversion
// would show: a second byte 0x5C (表 is 95 5C, 構 is 8D 5C; ソ, 83 5C, is in
// no text), tabs, printf conversions, continuation lines, and the pieces of
// the line-error format. The expected bytes are hand-written hex from
// iconv -f UTF-8 -t CP932, never taken from a build. Every other test takes
// its texts from the catalogue itself.
#include <gtest/gtest.h>

#include <string>

#include "captured_output.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "output.h"

namespace {

TEST(Catalogue, HardTextsAreTheseBytes) {
  const struct {
    const char* name;
    const char* text;
    const char* hex;
  } cases[] = {
      // Thirteen lines of one entry: three %s, tabs, 表 four times.
      {"TXT_USAGE", TXT_USAGE,
       // 使用法: %s [-v] [-x] [-d] [-u txtfile] bntfile
       "8e 67 97 70 96 40 3a 20 25 73 20 5b 2d 76 5d 20 5b 2d 78 5d 20 5b 2d 64 5d 20 5b 2d 75 20"
       "74 78 74 66 69 6c 65 5d 20 62 6e 74 66 69 6c 65 0a"
       // オプション:
       "83 49 83 76 83 56 83 87 83 93 3a 0a"
       // \t-v: 詳細情報を表示する    (表示: 95 5c 8e a6)
       "09 2d 76 3a 20 8f da 8d d7 8f ee 95 f1 82 f0 95 5c 8e a6 82 b7 82 e9 0a"
       // \t-x: 隠し属性項目も含めてダンプ・アンダンプする
       "09 2d 78 3a 20 89 42 82 b5 91 ae 90 ab 8d 80 96 da 82 e0 8a dc 82 df 82 c4 83 5f 83 93 83"
       "76 81 45 83 41 83 93 83 5f 83 93 83 76 82 b7 82 e9 0a"
       // \t-d: bntfileをテキスト形式で標準出力にダンプする(既定値)
       "09 2d 64 3a 20 62 6e 74 66 69 6c 65 82 f0 83 65 83 4c 83 58 83 67 8c 60 8e ae 82 c5 95 57"
       "8f 80 8f 6f 97 cd 82 c9 83 5f 83 93 83 76 82 b7 82 e9 28 8a f9 92 e8 92 6c 29 0a"
       // \t-u: txtfileをアンダンプしてbntfileを作る
       "09 2d 75 3a 20 74 78 74 66 69 6c 65 82 f0 83 41 83 93 83 5f 83 93 83 76 82 b5 82 c4 62 6e"
       "74 66 69 6c 65 82 f0 8d ec 82 e9 0a"
       // \ttxtfile: テキスト形式のローマ字表ファイル
       "09 74 78 74 66 69 6c 65 3a 20 83 65 83 4c 83 58 83 67 8c 60 8e ae 82 cc 83 8d 81 5b 83 7d"
       "8e 9a 95 5c 83 74 83 40 83 43 83 8b 0a"
       // \tbntfile: バイナリー形式のローマ字表ファイル
       "09 62 6e 74 66 69 6c 65 3a 20 83 6f 83 43 83 69 83 8a 81 5b 8c 60 8e ae 82 cc 83 8d 81 5b"
       "83 7d 8e 9a 95 5c 83 74 83 40 83 43 83 8b 0a"
       // 使用例:
       "8e 67 97 70 97 e1 3a 0a"
       // \tkovroma.bntを隠し属性も含めてkovroma.txtにダンプする
       "09 6b 6f 76 72 6f 6d 61 2e 62 6e 74 82 f0 89 42 82 b5 91 ae 90 ab 82 e0 8a dc 82 df 82 c4"
       "6b 6f 76 72 6f 6d 61 2e 74 78 74 82 c9 83 5f 83 93 83 76 82 b7 82 e9 0a"
       // \t  C> %s -dx kovroma.bnt > kovroma.txt
       "09 20 20 43 3e 20 25 73 20 2d 64 78 20 6b 6f 76 72 6f 6d 61 2e 62 6e 74 20 3e 20 6b 6f 76"
       "72 6f 6d 61 2e 74 78 74 0a"
       // \tmyroma.txtからmyroma.bntを作る; 診断情報も表示する
       "09 6d 79 72 6f 6d 61 2e 74 78 74 82 a9 82 e7 6d 79 72 6f 6d 61 2e 62 6e 74 82 f0 8d ec 82"
       "e9 3b 20 90 66 92 66 8f ee 95 f1 82 e0 95 5c 8e a6 82 b7 82 e9 0a"
       // \t  C> %s -uv myroma.txt myroma.bnt
       "09 20 20 43 3e 20 25 73 20 2d 75 76 20 6d 79 72 6f 6d 61 2e 74 78 74 20 6d 79 72 6f 6d 61"
       "2e 62 6e 74 0a"},
      // Two lines and the empty line: 表 in both, a tab, two %s.
      {"TXT_BANNER", TXT_BANNER,
       // KOVローマ字表ダンプ/アンダンプユーティリティー Ver.%s (%s)
       "4b 4f 56 83 8d 81 5b 83 7d 8e 9a 95 5c 83 5f 83 93 83 76 2f 83 41 83 93 83 5f 83 93 83 76"
       "83 86 81 5b 83 65 83 42 83 8a 83 65 83 42 81 5b 20 56 65 72 2e 25 73 20 28 25 73 29 0a"
       // \tローマ字かな変換表をバイナリー形式とテキスト形式の間で相互に変換します, then \n
       "09 83 8d 81 5b 83 7d 8e 9a 82 a9 82 c8 95 cf 8a b7 95 5c 82 f0 83 6f 83 43 83 69 83 8a 81"
       "5b 8c 60 8e ae 82 c6 83 65 83 4c 83 58 83 67 8c 60 8e ae 82 cc 8a d4 82 c5 91 8a 8c dd 82"
       "c9 95 cf 8a b7 82 b5 82 dc 82 b7 0a 0a"},
      // ERR: %ld行: %s - the line-error printer cuts it at its two conversions.
      {"TXT_ERR_LINE", TXT_ERR_LINE, "45 52 52 3a 20 25 6c 64 8d 73 3a 20 25 73 0a"},
      // 変換表のサイズが上限(32KB)を超えました - no line end: TXT_ERR_LINE's %s.
      {"TXT_MSG_TABLE_TOO_LARGE", TXT_MSG_TABLE_TOO_LARGE,
       "95 cf 8a b7 95 5c 82 cc 83 54 83 43 83 59 82 aa 8f e3 8c c0 28 33 32 4b 42 29 82 f0 92 b4"
       "82 a6 82 dc 82 b5 82 bd"},
      // INF: 変換項目数 = %d, 変換表サイズ = %u
      {"TXT_INF_CONV_COUNT", TXT_INF_CONV_COUNT,
       "49 4e 46 3a 20 95 cf 8a b7 8d 80 96 da 90 94 20 3d 20 25 64 2c 20 95 cf 8a b7 95 5c 83 54"
       "83 43 83 59 20 3d 20 25 75 0a"},
  };
  for (const auto& c : cases) EXPECT_EQ(as_hex(hex_text(c.hex)), as_hex(c.text)) << c.name;

  // The comment block: 29 lines and the empty line, 構 (8d 5c) in lines 6
  // and 15, 表 in lines 1 and 22, seven %s. Printed for "rkconv -d two.bnt",
  // it is the fixture, converted from its UTF-8 text with iconv.
  const std::string fixture =
      read_file(RKCONV_SOURCE_DIR "/tests/unit/fixtures/dump_comment_block.sjis");
  ASSERT_FALSE(fixture.empty()) << "fixture dump_comment_block.sjis missing";
  CapturedOutput out;
  out_printf(TXT_COMMENT, "rkconv", "1.0", "rkconv", "-d", "two.bnt", "[Attribute]",
             "[Conversion]");
  EXPECT_EQ(as_hex(fixture), as_hex(out.bytes()));
}

}  // namespace
