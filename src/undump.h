// undump.h - undump mode: a text table file read into a Table (text_table.h),
// its rejected lines printed, the table file written.
#pragma once

struct Options;

// Reads options.txtfile and writes options.bntfile from it. Returns 0, or 1
// after printing the fatal message; rejected lines do not change it. The old
// table stays as it was on every path that returns 1, but when only the last
// line, after the table was put in place, could not be printed.
int undump_table(const Options& options);
