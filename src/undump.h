// undump.h - undump mode: a text table file made into a binary table file.
#pragma once

// Reads txtfile line by line (carriage returns dropped, Ctrl-Z as its end),
// reports each rejected line with its number and goes on, holds the
// conversion table to 32767 bytes, and writes bntfile. Returns 0 when bntfile
// was written in full; 1 after printing the fatal message: txtfile cannot be
// opened or read (no output file is touched), bntfile cannot be created, or
// writing it failed (an existing bntfile then stays as it was).
int undump_table(const char* txtfile, const char* bntfile);
