// command_line.h - the options and file names of a run, the usage text and
// the banner. parse_command_line only decides; main prints the usage text and
// ends the process, so every path can run inside a test.
#pragma once

enum Mode { MODE_DUMP = 0x0001, MODE_UNDUMP = 0x0002 };

struct Options {
  Mode mode = MODE_DUMP;
  bool hidden = false;   // -x
  bool verbose = false;  // -v
  // The argument strings themselves; null until assigned, and once assigned
  // never replaced.
  const char* bntfile = nullptr;
  const char* txtfile = nullptr;
};

struct CommandLine {
  // What argv[1..argc-1] said, up to the fault when usage is due: verbose
  // then tells whether the banner goes first.
  Options options;
  // An unknown option letter, a file name too many, a missing one.
  bool usage_due = false;
};

CommandLine parse_command_line(int argc, const char* const* argv);

extern const char* const program_name;
extern const char* const program_version;
extern const char* const program_date;

// The banner (only when banner is true), then the usage text. Prints only;
// main ends the process with status 0 afterwards.
void usage(bool banner);
