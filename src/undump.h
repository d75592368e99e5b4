// undump.h - undump mode.
#pragma once

struct Options;

// Reads options.txtfile and writes options.bntfile from it. Returns 0, or 1
// after printing the fatal message; rejected lines do not change it.
int undump_table(const Options& options);
