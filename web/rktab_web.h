/* rktab_web.h - the page's entry points into the programs' conversions,
 * as the WebAssembly module exports them (rktab_web.cpp). Every input is
 * bytes and their count; every call leaves its results until the next call:
 * the bytes it made (rkw_data) and a JSON object that says what they are and
 * what was found (rkw_info). Messages come from rktab's catalogue in the
 * language given: 0 English, 1 Japanese. */
#ifndef RKTAB_WEB_H
#define RKTAB_WEB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a file holds, by its content: a binary table (its signature), a text
 * table (a line that is a section header), or else a tab-separated table. */
enum { RKW_TABLE = 0, RKW_TEXT = 1, RKW_TSV = 2 };
int rkw_kind(const char* bytes, size_t size);

/* A binary table as rktab show writes it (data: the UTF-8 text, when every
 * line could be shown); info: {"ok", "said": [...], "standard_codes",
 * "standard"}: each line rktab show prints about it, whether the standard
 * codes would show the lines refused (--standard-codes), and how many
 * entries they changed. name: the file's name, for the comment block and
 * the messages. */
void rkw_show(const char* bytes, size_t size, const char* name, int standard_codes, int language);

/* A binary table as rkconv -dx prints it, comment block and all: Shift-JIS,
 * CR LF (data); info {"ok"}. name: the file's name, UTF-8. */
void rkw_dump(const char* bytes, size_t size, const char* name);

/* A text table's bytes, UTF-8 or Shift-JIS, as UTF-8 for an editor (data);
 * info: {"encoding", "faults": [[line, column, code]...]}, the characters that
 * would not come back unchanged (shown as U+FFFD). */
void rkw_open_text(const char* bytes, size_t size);

/* rktab check and build: data is the table file's bytes (empty when the text
 * gave no table at all); info: {"errors", "warnings", "unreadable",
 * "diagnostics": [{"line", "column", "severity", "message", "text"}...],
 * "more"}, text being the line rktab prints, "more" how many were not kept.
 * encoding: -1 detected, 0 UTF-8, 1 Shift-JIS; columns: 0 display, 1
 * characters, 2 bytes. */
void rkw_check(const char* text, size_t size, const char* name, int builtins, int encoding, int columns,
               int language);

/* rktab import: data is the text; info: {"ok", "warnings": [...], "summary"}. */
void rkw_import(const char* tsv, size_t size, const char* name, int language);

/* rktab export of a text: data is the tab-separated table; info: {"ok",
 * "message", "rules", "entries"}. */
void rkw_export(const char* text, size_t size, int encoding, int language);

/* A UTF-8 text as rkconv reads it: Shift-JIS, CR LF (data); info: {"ok",
 * "line", "column", "code"}, the first character code page 932 lacks. */
void rkw_sjis_text(const char* text, size_t size);

/* Typing: the table of a text (as build --keep-going makes it) or the rules
 * of a tab-separated table, kept for rkw_type; info {"ok", "message"}. */
void rkw_typing_text(const char* text, size_t size, int encoding, int language);
void rkw_typing_tsv(const char* tsv, size_t size);
/* The kana for one word (UTF-8), as rktab type prints it (data, without
 * its line end); info {"ok", "message"}. */
void rkw_type(const char* word, size_t size, int language);

const char* rkw_data(void);
size_t rkw_data_size(void);
const char* rkw_info(void);
size_t rkw_info_size(void);

#ifdef __cplusplus
}
#endif

#endif
