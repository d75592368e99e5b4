// Generated from messages.txt by gen_messages.cmake: do not edit.
// Shift-JIS (code page 932) bytes of every program text, and as NAME_UTF8 its
// UTF-8 bytes.
#pragma once

inline constexpr char TXT_ONE[] = "\x83\x5c\x5c\x20\x25\x73\x0a\x61\x6e\x64\x20\x6f\x6e\x09\x25\x25";
inline constexpr char TXT_TWO[] = "";
inline constexpr char TXT_ONE_UTF8[] = "\xe3\x82\xbd\x5c\x20\x25\x73\x0a\x61\x6e\x64\x20\x6f\x6e\x09\x25\x25";
inline constexpr char TXT_TWO_UTF8[] = "";
