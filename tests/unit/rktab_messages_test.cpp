// rktab_messages_test.cpp - rktab's catalogue and how its texts are chosen
// and printed: both languages hold every text with the same printf
// conversions (the build checks that too, this checks what it made), the
// locale variables in their order, the printed form of a diagnostic, and
// names and bytes made fit to print.
#include <gtest/gtest.h>

#include <string>

#include "rktab/cp932.h"
#include "rktab/diagnostic.h"
#include "rktab/display.h"
#include "rktab/language.h"
#include "rktab/text_lines.h"
#include "rktab/utf8.h"
#include "rktab_messages.h"
#include "rktab_test_support.h"

namespace {

// The printf conversions of a text, in order ("%s%ld"); "%%" is none.
std::string conversions(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const char* end = p + 1;
    while (*end != '\0' && std::string("diouxXeEfgGaAcsp").find(*end) == std::string::npos) ++end;
    out.append(p, static_cast<std::size_t>(end - p + 1));
    p = end;
  }
  return out;
}

TEST(RktabCatalogue, BothLanguagesHaveEveryTextWithTheSameConversions) {
  int texts = 0;
  for (const RktabCatalogueEntry& e : RKTAB_CATALOGUE) {
    ++texts;
    std::string en = e.text->en, ja = e.text->ja;
    EXPECT_FALSE(en.empty()) << e.name;
    EXPECT_FALSE(ja.empty()) << e.name;
    EXPECT_EQ(conversions(e.text->en), conversions(e.text->ja)) << e.name;
    EXPECT_EQ(en.size(), utf8_first_fault(en)) << e.name << ": the English text is not UTF-8";
    EXPECT_EQ(ja.size(), utf8_first_fault(ja)) << e.name << ": the Japanese text is not UTF-8";
    // A text ends in a line feed in both languages or in neither.
    EXPECT_EQ(en.back() == '\n', ja.back() == '\n') << e.name;
  }
  EXPECT_GT(texts, 50);
}

TEST(RktabCatalogue, SeverityWordsAreTheseBytes) {
  // The texts are UTF-8 as the catalogue holds them: "注記" and "エラー",
  // their bytes from iconv -t UTF-8.
  EXPECT_EQ(hex_text("e6 b3 a8 e8 a8 98"), std::string(RKT_SEVERITY_NOTE.ja));
  EXPECT_EQ(hex_text("e3 82 a8 e3 83 a9 e3 83 bc"), std::string(RKT_SEVERITY_ERROR.ja));
  EXPECT_EQ("error", std::string(RKT_SEVERITY_ERROR.en));
}

TEST(RktabLanguage, FirstLocaleVariableSetDecides) {
  const struct {
    const char *lc_all, *lc_messages, *lang;
    Language unset, want;
  } cases[] = {
      {nullptr, nullptr, nullptr, LANGUAGE_EN, LANGUAGE_EN},
      {nullptr, nullptr, nullptr, LANGUAGE_JA, LANGUAGE_JA},  // Windows' interface language
      {nullptr, nullptr, "ja_JP.UTF-8", LANGUAGE_EN, LANGUAGE_JA},
      {nullptr, nullptr, "ja", LANGUAGE_EN, LANGUAGE_JA},
      {nullptr, nullptr, "j", LANGUAGE_EN, LANGUAGE_EN},
      {nullptr, nullptr, "en_US.UTF-8", LANGUAGE_JA, LANGUAGE_EN},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", LANGUAGE_EN, LANGUAGE_JA},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", LANGUAGE_EN, LANGUAGE_EN},
      {"ja_JP.SJIS", nullptr, "C", LANGUAGE_EN, LANGUAGE_JA},
      {"", "", "ja_JP.eucJP", LANGUAGE_EN, LANGUAGE_JA},  // empty counts as unset
      {"", "", "", LANGUAGE_JA, LANGUAGE_JA},
      {"JA_JP", nullptr, nullptr, LANGUAGE_EN, LANGUAGE_EN},  // case matters
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, language_from_locale(c.lc_all, c.lc_messages, c.lang, c.unset))
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
}

TEST(RktabLanguage, TheCharacterSetOfTheLocale) {
  const struct {
    const char *lc_all, *lc_ctype, *lang;
    bool sjis;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.SJIS", true},
      {nullptr, nullptr, "ja_JP.sjis", true},
      {nullptr, nullptr, "ja_JP.Shift_JIS", true},
      {nullptr, nullptr, "ja_JP.shift-jis@cjknarrow", true},
      {nullptr, nullptr, "ja_JP.PCK", true},
      {nullptr, nullptr, "ja_JP.CP932", true},
      {nullptr, nullptr, "ja_JP.windows-31j", true},
      {nullptr, nullptr, "ja_JP.UTF-8", false},
      {nullptr, nullptr, "ja_JP.eucJP", false},
      {nullptr, nullptr, "ja_JP", false},  // no character set named
      {nullptr, nullptr, nullptr, false},
      {"C.UTF-8", nullptr, "ja_JP.SJIS", false},  // the first set one decides
      {"", "ja_JP.SJIS", "C", true},              // an empty one is unset
      {nullptr, "ja_JP.UTF-8", "ja_JP.SJIS", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.sjis, charset_is_shift_jis(c.lc_all, c.lc_ctype, c.lang))
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(RktabDiagnostic, PrintedAsCompilersPrintTheirs) {
  const struct {
    Diagnostic d;
    Language language;
    const char* want;
  } cases[] = {
      {{12, 7, SEVERITY_ERROR, "the separator \"=\" is missing"}, LANGUAGE_EN,
       "t.txt:12:7: error: the separator \"=\" is missing\n"},
      {{3, 1, SEVERITY_NOTE, "first defined here"}, LANGUAGE_EN, "t.txt:3:1: note: first defined here\n"},
      {{40, 0, SEVERITY_WARNING, "rule left out"}, LANGUAGE_EN, "t.txt:40: warning: rule left out\n"},
      {{0, 0, SEVERITY_WARNING, "lost"}, LANGUAGE_EN, "t.txt: warning: lost\n"},
      {{0, 5, SEVERITY_ERROR, "x"}, LANGUAGE_EN, "t.txt: error: x\n"},  // no column without a line
      {{2, 100000, SEVERITY_ERROR, "x"}, LANGUAGE_JA, "t.txt:2:100000: \xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc: x\n"},
      {{9, 2, SEVERITY_WARNING, "y"}, LANGUAGE_JA, "t.txt:9:2: \xe8\xad\xa6\xe5\x91\x8a: y\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, format_diagnostic("t.txt", c.d, c.language));
}

TEST(RktabDisplay, NamesAndBytesAreAlwaysUtf8) {
  // A UTF-8 name as it is; a Shift-JIS one converted; bytes that are neither
  // as U+FFFD (ef bf bd).
  EXPECT_EQ("表.bnt", display_name("表.bnt"));
  EXPECT_EQ("表.bnt", display_name(hex_text("95 5c 2e 62 6e 74")));
  EXPECT_EQ(hex_text("61 ef bf bd 62"), display_name(hex_text("61 ff 62")));
  // Table bytes: a character that comes back the same as itself, any other
  // as its bytes.
  EXPECT_EQ("ka", display_sjis("ka"));
  EXPECT_EQ("ソ≒", display_sjis(hex_text("83 5c 81 e0")));
  EXPECT_EQ("k<ed 40>", display_sjis(hex_text("6b ed 40")));
  EXPECT_EQ("<87 90>a<85 40><82>", display_sjis(hex_text("87 90 61 85 40 82")));
  EXPECT_EQ("ｶﾞ", display_sjis(hex_text("b6 de")));
  EXPECT_EQ("87 90 0a", hex_pairs(hex_text("87 90 0a")));
}

TEST(RktabDisplay, StandInsAreNoCharacters) {
  // The stand-ins of characters Shift-JIS lacks must be no character, so
  // that no converted line holds them otherwise.
  for (const char* s : {SJIS_UNASSIGNED_STAND_IN, SJIS_UNASSIGNED_STAND_IN_2}) {
    EXPECT_EQ(0, cp932_decode_at(s, 0).length) << as_hex(s);
    EXPECT_EQ(2u, cp932_span(s, 0)) << as_hex(s);
  }
}

}  // namespace
