// command_input.h - what a command reads: the file, its bytes as text
// (text_source.h: UTF-16 decoded), and its kind (input_kind.h), with the
// message for a file of another kind than the command reads, and the import
// of a tab-separated table that import and build share.
#pragma once

#include <optional>

#include "rktab/arguments.h"
#include "rktab/input_file.h"
#include "rktab/input_kind.h"
#include "rktab/reporter.h"
#include "rktab/text_encoding.h"
#include "rktab/text_check.h"
#include "rktab/text_source.h"
#include "rktab/tsv_text.h"

struct CommandInput {
  InputFile file;
  TextSource text{file};
  KindFound kind;
};

// Tells the kind of the open input; false after saying that reading failed.
bool tell_kind(CommandInput& in, const char* name, Reporter& reporter);
// "NAME is a binary table, which show, export and type read": what the
// input is, and which commands read it.
void say_kind(const KindFound& kind, const char* name, Reporter& reporter);

// The encoding to read the input's text in: forced (--encoding), but UTF-8
// for UTF-16, whose byte-order mark decides (it opens no text of the
// other encodings).
std::optional<TextEncoding> text_encoding(CommandInput& in, std::optional<TextEncoding> forced);

// Makes in.text a tab-separated table's UTF-8, from its first byte: the
// encoding detected as a text's is (forced decides, a UTF-16 mark over it),
// Shift-JIS decoded. False when a read failed.
bool read_as_tsv(CommandInput& in, std::optional<TextEncoding> forced);

// The tab-separated table of the input as a text (tsv_text.h), its warnings
// on standard error, read as read_as_tsv reads it. False after
// saying why there is none: a read failed, or no rule could be imported
// (nothing is to be written then). columns: how the warnings' columns are
// counted; verbose: every warning, none summed up.
bool import_input(CommandInput& in, const char* name, std::optional<TextEncoding> forced, Reporter& reporter,
                  TsvText& imported, ColumnMode columns = COLUMNS_DISPLAY, bool verbose = false);

// Reads the input as a text by the command line's options (--builtins,
// --encoding, --columns, --verbose; check notes the standard attributes) and
// prints its diagnostics as they come; false when it could not be read
// (said then).
bool check_input(const Arguments& arguments, const char* name, CommandInput& input, TextCheck& check,
                 Reporter& reporter);
