cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
# Writes OUTPUT, the code page 932 tables that src/rktab/cp932.cpp includes:
#   CP932_SINGLE[256]      the code point of each one-byte character
#   CP932_DOUBLE[60][189]  the code point of each lead byte (0x81..0x9F,
#                          0xE0..0xFC) and second byte (0x40..0xFC) pair
#   CP932_ENCODE[]         code point << 16 | Shift-JIS bytes, ascending:
#                          the one byte sequence each code point is written as
# CP932_NONE marks a sequence that is no character.
# Run as: cmake -DOUTPUT=cp932_tables.inc -P gen_cp932.cmake
#
# iconv's CP932 converter (glibc's follows the Windows mapping) does the work
# in two runs, so that the tables are the same on every system and the
# program needs no converter at run time:
#  1. every candidate sequence, one a line, from CP932 to UTF-16BE with -c:
#     a line that comes back empty was no character;
#  2. those lines back from UTF-16BE to CP932, without -c: each decoded code
#     point gets the sequence Windows writes for it. Where several sequences
#     decode to one code point (0x8790 and 0x81E0 are both U+2252), only this
#     one survives a decode and encode unchanged.
# The encode table holds only code points some sequence decodes to: the extra
# one-way mappings of the converter (U+00A5 to 0x5C, U+301C to 0x8160) would
# make a text come back altered, so they are left out.

if(NOT OUTPUT)
  message(FATAL_ERROR "gen_cp932.cmake needs -DOUTPUT=...")
endif()
find_program(ICONV iconv REQUIRED)
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(work "${OUTPUT}.work")

# The candidates, in table order: the one-byte values that are no lead byte,
# then each lead byte with each second byte (a lone lead byte is no
# character). NUL and the line feed cannot be candidates: a CMake string holds
# no NUL, and LF separates the lines. Both are ASCII, which code page 932
# keeps as it is. (The bytes are made one at a time: a list of them would
# split at the semicolon.)
set(singles "")
set(candidates "")
foreach(v RANGE 1 255)
  if(v EQUAL 10 OR (v GREATER_EQUAL 129 AND v LESS_EQUAL 159) OR
     (v GREATER_EQUAL 224 AND v LESS_EQUAL 252))
    continue()
  endif()
  list(APPEND singles ${v})
  string(ASCII ${v} 10 c)
  string(APPEND candidates "${c}")
endforeach()
set(leads "")
foreach(v RANGE 129 159)
  list(APPEND leads ${v})
endforeach()
foreach(v RANGE 224 252)
  list(APPEND leads ${v})
endforeach()
set(n_trails 189)
foreach(lead IN LISTS leads)
  foreach(t RANGE 64 252)
    string(ASCII ${lead} ${t} 10 c)
    string(APPEND candidates "${c}")
  endforeach()
endforeach()
file(WRITE "${work}.sjis" "${candidates}")

# 1. Decode. -c leaves out what is no character; the line feeds stay, since
# 0x0A is never a second byte, so line i still belongs to candidate i.
execute_process(COMMAND "${ICONV}" -c -f CP932 -t UTF-16BE "${work}.sjis"
                OUTPUT_FILE "${work}.u16" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT (rc EQUAL 0 OR rc EQUAL 1))
  message(FATAL_ERROR "iconv could not read CP932: ${err}")
endif()
# 2. Encode what came back.
execute_process(COMMAND "${ICONV}" -f UTF-16BE -t CP932 "${work}.u16"
                OUTPUT_FILE "${work}.enc" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "iconv could not write back a decoded CP932 character: ${err}")
endif()

file(READ "${work}.u16" u16 HEX)
file(READ "${work}.enc" enc HEX)
file(REMOVE "${work}.sjis" "${work}.u16" "${work}.enc")

# iconv's output, in hex, cut at its line feeds (the unit new_line) into the
# list out: each line's units joined, "-" for an empty line.
function(split_hex_lines out hex unit_pattern new_line)
  string(REGEX MATCHALL "${unit_pattern}" units "${hex}")
  set(lines "")
  set(line "")
  foreach(u IN LISTS units)
    if(u STREQUAL new_line)
      if(line STREQUAL "")
        list(APPEND lines "-")
      else()
        list(APPEND lines "${line}")
      endif()
      set(line "")
    else()
      string(APPEND line "${u}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Decoded lines: "" (no character) or one UTF-16 unit, in hex.
split_hex_lines(decoded "${u16}" "[0-9a-f][0-9a-f][0-9a-f][0-9a-f]" "000a")
foreach(line IN LISTS decoded)
  string(LENGTH "${line}" length)
  if(length GREATER 4)
    message(FATAL_ERROR "iconv decoded one CP932 sequence to several characters (${line})")
  endif()
endforeach()
# Encoded lines: "" or the bytes, in hex. A second byte is never 0x0A.
split_hex_lines(encoded "${enc}" "[0-9a-f][0-9a-f]" "0a")

list(LENGTH singles n_singles)
list(LENGTH leads n_leads)
math(EXPR n_expected "${n_singles} + ${n_leads} * ${n_trails}")
list(LENGTH decoded n_decoded)
list(LENGTH encoded n_encoded)
if(NOT n_decoded EQUAL n_expected OR NOT n_encoded EQUAL n_expected)
  message(FATAL_ERROR "iconv's output is not one line per candidate "
                      "(${n_expected} candidates, ${n_decoded} decoded, ${n_encoded} encoded)")
endif()

# Walk the candidates with their lines. For a two-byte candidate, -c may have
# dropped only the lead byte and decoded the second byte alone (0x85 0x40
# gives "@"); a real two-byte character is never ASCII or half-width
# katakana, so such a line is no character.
set(single_cells "")
foreach(v RANGE 0 255)
  list(APPEND single_cells "CP932_NONE")
endforeach()
list(REMOVE_AT single_cells 0 10)
list(INSERT single_cells 0 "0x0000")
list(INSERT single_cells 10 "0x000a")
set(encode_pairs "00000000" "000a000a")
set(double_rows "")
set(row "")
set(index 0)
foreach(u e IN ZIP_LISTS decoded encoded)
  if(index LESS n_singles)
    list(GET singles ${index} v)
    math(EXPR index "${index} + 1")
    if(u STREQUAL "-")
      continue()
    endif()
    list(REMOVE_AT single_cells ${v})
    list(INSERT single_cells ${v} "0x${u}")
    string(LENGTH "${e}" elen)
    if(elen EQUAL 2)
      set(e "00${e}")
    endif()
    list(APPEND encode_pairs "${u}${e}")
    continue()
  endif()
  math(EXPR index "${index} + 1")
  set(cell "N")
  if(NOT u STREQUAL "-")
    math(EXPR cp "0x${u}")
    if(NOT (cp LESS 128 OR (cp GREATER_EQUAL 65377 AND cp LESS_EQUAL 65439)))
      string(LENGTH "${e}" elen)
      if(NOT elen EQUAL 4)
        message(FATAL_ERROR "CP932 two-byte character U+${u} is written back as '${e}'")
      endif()
      set(cell "0x${u}")
      list(APPEND encode_pairs "${u}${e}")
    endif()
  endif()
  string(APPEND row "${cell},")
  math(EXPR column "(${index} - ${n_singles}) % ${n_trails}")
  if(column EQUAL 0)
    list(APPEND double_rows "${row}")
    set(row "")
  endif()
endforeach()
list(REMOVE_DUPLICATES encode_pairs)
list(SORT encode_pairs)

# The points the program relies on: if the converter here maps otherwise (a
# backslash as the yen sign, say), the build stops instead of producing a
# program that converts differently from Windows.
macro(expect_decode seq cp)
  string(LENGTH "${seq}" _len)
  if(_len EQUAL 2)
    math(EXPR _v "0x${seq}")
    list(GET single_cells ${_v} _got)
  else()
    string(SUBSTRING "${seq}" 0 2 _l)
    string(SUBSTRING "${seq}" 2 2 _t)
    math(EXPR _l "0x${_l}")
    math(EXPR _t "0x${_t} - 64")
    list(FIND leads ${_l} _row)
    list(GET double_rows ${_row} _cells)
    string(REPLACE "," ";" _cells "${_cells}")
    list(GET _cells ${_t} _got)
  endif()
  if(NOT _got STREQUAL "0x${cp}")
    message(FATAL_ERROR "iconv's CP932 decodes ${seq} to ${_got}, not U+${cp}: "
                        "not the Windows mapping")
  endif()
endmacro()
macro(expect_encode cp seq)
  set(_hit ${encode_pairs})
  list(FILTER _hit INCLUDE REGEX "^${cp}")
  if(NOT _hit STREQUAL "${cp}${seq}")
    message(FATAL_ERROR "iconv's CP932 encodes U+${cp} as '${_hit}', not ${seq}: "
                        "not the Windows mapping")
  endif()
endmacro()
expect_decode(5c 005c)
expect_decode(7e 007e)
expect_decode(815f ff3c)
expect_decode(8160 ff5e)
expect_decode(8790 2252)
expect_decode(ed40 7e8a)
expect_decode(f040 e000)
expect_encode(2252 81e0)
expect_encode(7e8a fa5c)
expect_encode(ffe2 81ca)

# Eight cells a line (CMake's regular expressions have no {n}).
function(cells_text list_var indent out_var)
  set(text "")
  set(n 0)
  foreach(cell IN LISTS ${list_var})
    if(n EQUAL 8)
      string(APPEND text "\n${indent}")
      set(n 0)
    elseif(NOT text STREQUAL "")
      string(APPEND text " ")
    endif()
    string(APPEND text "${cell},")
    math(EXPR n "${n} + 1")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

cells_text(single_cells "    " body)
set(single_text "static constexpr std::uint16_t CP932_SINGLE[256] = {\n    ${body}\n};\n")
set(double_text "static constexpr std::uint16_t CP932_DOUBLE[60][189] = {\n")
foreach(row IN LISTS double_rows)
  string(REGEX REPLACE ",$" "" row "${row}")
  string(REPLACE "N" "CP932_NONE" row "${row}")
  string(REPLACE "," ";" row "${row}")
  cells_text(row "     " body)
  string(APPEND double_text "    {${body}},\n")
endforeach()
string(APPEND double_text "};\n")
set(encode_cells "")
foreach(p IN LISTS encode_pairs)
  list(APPEND encode_cells "0x${p}")
endforeach()
cells_text(encode_cells "    " body)
list(LENGTH encode_pairs n_encode)
set(encode_text "static constexpr std::uint32_t CP932_ENCODE[${n_encode}] = {\n    ${body}\n};\n")

set(content "// Generated by gen_cp932.cmake from iconv's CP932 converter: do not edit.\n${single_text}\n${double_text}\n${encode_text}")
write_if_changed("${OUTPUT}" "${content}")
