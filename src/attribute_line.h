// attribute_line.h - one line of an [Attribute] section.
#pragma once

class Table;

// line: the first non-blank byte of a NUL-terminated line without its line
// feed. Sets one entry of table.char_attr_table and returns 0, or returns
// ERR_REDEFINED, ERR_NO_EQUALS or ERR_BAD_ATTRIBUTE and changes nothing. An
// entry that is non-zero counts as defined. On failure, *fault (when given)
// points where in line the fault was found.
int parse_attribute_line(Table& table, const char* line, const char** fault = nullptr);
