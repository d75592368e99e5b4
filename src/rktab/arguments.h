// arguments.h - rktab's command line: the command first, then options and
// files in any order; "--" ends the options, "-" is standard input or
// output. parse_arguments only decides: main prints the help, the version or
// the usage and ends with the status, so every path runs inside a test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rktab/column_mode.h"
#include "rktab/text_encoding.h"
#include "rktab_messages.h"

// The program's name and version, as the help and a shown text's comment
// block give them.
inline constexpr char RKTAB_NAME[] = "rktab";
inline constexpr char RKTAB_VERSION[] = "1.0";

enum Command { COMMAND_SHOW, COMMAND_BUILD, COMMAND_CHECK, COMMAND_IMPORT, COMMAND_EXPORT, COMMAND_TYPE };

struct Arguments {
  Command command = COMMAND_SHOW;
  std::vector<const char*> files;           // the argument strings themselves; for
                                            // type the table, then the words
  std::vector<int> file_places;             // where each of files stands in argv
  const char* output = nullptr;             // -o, --output; null: the command's default
  bool builtins = false;                    // --builtins
  bool keep_going = false;                  // --keep-going
  bool steps = false;                       // --steps
  bool standard_codes = false;              // --standard-codes
  std::optional<TextEncoding> encoding;     // --encoding
  ColumnMode columns = COLUMNS_DISPLAY;     // --columns
};

enum Action {
  ACTION_RUN,
  ACTION_HELP,     // --help, -h: the help text on standard output, status 0
  ACTION_VERSION,  // --version: status 0
  ACTION_USAGE,    // the problem (if any) and the short usage on standard error, status 2
};

struct ParsedArguments {
  Action action = ACTION_USAGE;
  Arguments arguments;
  // ACTION_USAGE: what is wrong, a text of the catalogue with up to two %s
  // (the command, the argument); null when the command line was empty.
  const RktabText* problem = nullptr;
  std::string first, second;
};

ParsedArguments parse_arguments(int argc, const char* const* argv);

// The command's name as typed: "show", "build", ...
const char* command_name(Command command);
