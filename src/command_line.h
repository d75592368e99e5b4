// command_line.h - the option word, the two file names, the usage text and the
// banner. parse_command_line only decides; main prints the usage text and ends
// the process, so every path can run inside a test.
#pragma once

#include <cstdint>

using RunOptions = std::uint16_t;

// The two low bits are the mode field: always exactly one of the modes.
constexpr RunOptions MODE_DUMP = 0x0001;
constexpr RunOptions MODE_UNDUMP = 0x0002;
constexpr RunOptions MODE_MASK = MODE_DUMP | MODE_UNDUMP;
constexpr RunOptions OPT_HIDDEN = 0x0004;   // -x
constexpr RunOptions OPT_VERBOSE = 0x0008;  // -v

extern RunOptions run_options;
// Point at the argument strings themselves; null until assigned, and once
// assigned never replaced.
extern const char* bntfile;
extern const char* txtfile;

extern const char* const program_name;
extern const char* const program_version;
extern const char* const program_date;

// run_options = MODE_DUMP, both names null: the state at program start.
void reset_run_options();

// Fills run_options, bntfile and txtfile from argv[1..argc-1]. Returns false
// when the usage text is due (an unknown option letter, a file name too many,
// a missing one); the state then holds what was parsed up to that point, so
// OPT_VERBOSE tells whether the banner goes first.
bool parse_command_line(int argc, const char* const* argv);

// The banner (only under OPT_VERBOSE), then the 13 lines of the usage text.
// Prints only; main ends the process with status 0 afterwards.
void usage();
void print_banner();
