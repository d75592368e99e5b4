// dump.h - dump mode.
#pragma once

struct Options;

// Prints the text form of options.bntfile (the hidden entries too under
// options.hidden). Returns 0, or 1 after printing the fatal message.
int dump_table(const Options& options);
