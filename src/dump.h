// dump.h - dump mode: a binary table file printed as the text form.
#pragma once

// Prints bntfile's table as text through the output layer: the comment
// block, the [Attribute] section and the [Conversion] section (entries with
// CONV_ATTR_H only under OPT_HIDDEN). Returns 0 when the table was printed,
// 1 after printing the fatal message: the file cannot be opened or read, it is
// shorter than its header, its magic differs, or its conversion table is
// corrupt (what was printed before the corrupt record stays printed).
int dump_table(const char* bntfile);
