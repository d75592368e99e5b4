cmake_minimum_required(VERSION 3.20)
# Turns a UTF-8 text catalogue into a header of byte strings. An entry is a
# line "NAME<tab>text" and the lines after it that begin with a tab, which go
# on with its text; in the text, \n, \t and \\ are escapes.
#
# rkconv's catalogue (INPUT alone) gives one
#   inline constexpr char NAME[] = "\x..\x..";
# per entry, holding the text's Shift-JIS (code page 932) bytes, and a twin
# NAME_UTF8 with its UTF-8 bytes (for a terminal whose locale is UTF-8):
#   cmake -DINPUT=messages.txt -DOUTPUT=messages.h -P gen_messages.cmake
# The conversion is done by iconv, so the bytes do not depend on the
# compiler's execution character set. A backslash that is the second byte of
# a two-byte character (ソ is 83 5C) is part of that character, so lead
# bytes are tracked while the escapes are read.
#
# rktab's catalogue is two files, English (INPUT) and Japanese (INPUT_JA),
# both UTF-8 only, so that a Japanese text need not be code page 932. They
# must hold the same names with the same printf conversions in the same
# order; the header gives each name as a pair of texts,
#   inline constexpr RktabText NAME = {"english", "japanese"};
# and RKTAB_CATALOGUE lists them all:
#   cmake -DINPUT=en.txt -DINPUT_JA=ja.txt -DOUTPUT=x.h -P gen_messages.cmake

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "gen_messages.cmake needs -DINPUT=... and -DOUTPUT=...")
endif()
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")

# Reads the catalogue's bytes (hex pairs in the list named by BYTES_VAR) and
# sets, in the caller, the lists OUT_names, OUT_texts (each text as "\x.."
# escapes, after a leading "t") and OUT_conversions (the text's printf
# conversions one after the other, after a leading "c", so that no element
# is empty). SHIFT_JIS: the bytes are code page 932 (lead bytes tracked, so
# that a second byte 0x5C is no escape); otherwise they are UTF-8.
function(parse_catalogue BYTES_VAR SHIFT_JIS OUT)
  set(names "")
  set(texts "")
  set(conversions "")
  set(state "start")      # start | comment | name | text
  set(name "")
  set(text "")
  set(conv "")
  set(pending_conversion "")    # a printf conversion being read, from its '%'
  set(pending_lead OFF)   # the previous text byte was a Shift-JIS lead byte
  set(pending_escape OFF) # the previous text byte was a backslash escape
  # An entry is kept once the line after it shows that it does not go on.
  macro(flush_entry)
    if(NOT name STREQUAL "")
      if(NOT pending_conversion STREQUAL "")
        message(FATAL_ERROR "catalogue line '${name}': a '%' without its conversion")
      endif()
      list(APPEND names "${name}")
      list(APPEND texts "t${text}")
      list(APPEND conversions "c${conv}")
      set(name "")
    endif()
  endmacro()
  foreach(b IN LISTS ${BYTES_VAR})
    math(EXPR v "0x${b}")
    if(state STREQUAL "start")
      if(v EQUAL 9 AND NOT name STREQUAL "")
        set(state "text")     # a continuation line: the text goes on
        continue()
      endif()
      flush_entry()
      if(v EQUAL 10)
        continue()
      elseif(v EQUAL 35)      # '#': comment line
        set(state "comment")
        continue()
      endif()
      set(state "name")
    endif()
    if(state STREQUAL "comment")
      if(v EQUAL 10)
        set(state "start")
      endif()
      continue()
    endif()
    if(state STREQUAL "name")
      if(v EQUAL 9)
        set(state "text")
        set(text "")
        set(conv "")
      elseif(v EQUAL 10)
        message(FATAL_ERROR "catalogue line '${name}' has no tab")
      else()
        string(ASCII ${v} ch)
        string(APPEND name "${ch}")
      endif()
      continue()
    endif()
    # state text
    if(pending_lead)
      string(APPEND text "\\x${b}")
      set(pending_lead OFF)
    elseif(pending_escape)
      if(v EQUAL 110)         # n
        string(APPEND text "\\x0a")
      elseif(v EQUAL 116)     # t
        string(APPEND text "\\x09")
      elseif(v EQUAL 92)      # backslash
        string(APPEND text "\\x5c")
      else()
        message(FATAL_ERROR "catalogue line '${name}': unknown escape")
      endif()
      set(pending_escape OFF)
    elseif(v EQUAL 10)
      set(state "start")
    elseif(v EQUAL 92)
      set(pending_escape ON)
    elseif(SHIFT_JIS AND ((v GREATER_EQUAL 129 AND v LESS_EQUAL 159) OR
                          (v GREATER_EQUAL 224 AND v LESS_EQUAL 252)))
      string(APPEND text "\\x${b}")
      set(pending_lead ON)
    else()
      string(APPEND text "\\x${b}")
      # A conversion runs from '%' to its letter; "%%" is none.
      if(NOT pending_conversion STREQUAL "")
        string(ASCII ${v} ch)
        string(APPEND pending_conversion "${ch}")
        if(ch MATCHES "^[diouxXeEfgGaAcsp%]$")
          if(NOT pending_conversion STREQUAL "%%")
            string(APPEND conv "${pending_conversion}")
          endif()
          set(pending_conversion "")
        elseif(NOT ch MATCHES "^[-+ #0-9.lhzjt]$")
          message(FATAL_ERROR "catalogue line '${name}': a conversion '${pending_conversion}' printf does not know")
        endif()
      elseif(v EQUAL 37)      # '%'
        set(pending_conversion "%")
      endif()
    endif()
  endforeach()
  if(NOT state STREQUAL "start" AND NOT state STREQUAL "comment")
    message(FATAL_ERROR "catalogue must end with a line feed")
  endif()
  flush_entry()
  set(${OUT}_names "${names}" PARENT_SCOPE)
  set(${OUT}_texts "${texts}" PARENT_SCOPE)
  set(${OUT}_conversions "${conversions}" PARENT_SCOPE)
endfunction()

# The bytes of a file as a list of hex pairs.
function(read_bytes FILE OUT)
  file(READ "${FILE}" hex HEX)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${hex}")
  set(${OUT} "${bytes}" PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")

if(INPUT_JA)
  read_bytes("${INPUT}" en_bytes)
  read_bytes("${INPUT_JA}" ja_bytes)
  parse_catalogue(en_bytes OFF en)
  parse_catalogue(ja_bytes OFF ja)
  foreach(n IN LISTS en_names)
    if(NOT n IN_LIST ja_names)
      message(FATAL_ERROR "${n} is in ${INPUT} but not in ${INPUT_JA}")
    endif()
  endforeach()
  foreach(n IN LISTS ja_names)
    if(NOT n IN_LIST en_names)
      message(FATAL_ERROR "${n} is in ${INPUT_JA} but not in ${INPUT}")
    endif()
  endforeach()
  set(body "struct RktabText {\n  const char* en;\n  const char* ja;\n};\n\n")
  set(list "")
  list(LENGTH en_names count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET en_names ${i} n)
    list(FIND ja_names "${n}" j)
    list(GET en_texts ${i} en_text)
    list(GET ja_texts ${j} ja_text)
    list(GET en_conversions ${i} en_conv)
    list(GET ja_conversions ${j} ja_conv)
    if(NOT en_conv STREQUAL ja_conv)
      string(SUBSTRING "${en_conv}" 1 -1 en_conv)
      string(SUBSTRING "${ja_conv}" 1 -1 ja_conv)
      message(FATAL_ERROR "${n}: the English text has the conversions '${en_conv}', the Japanese '${ja_conv}'")
    endif()
    string(SUBSTRING "${en_text}" 1 -1 en_text)
    string(SUBSTRING "${ja_text}" 1 -1 ja_text)
    string(APPEND body "inline constexpr RktabText ${n} = {\"${en_text}\", \"${ja_text}\"};\n")
    string(APPEND list "    {\"${n}\", &${n}},\n")
  endforeach()
  string(APPEND body "\nstruct RktabCatalogueEntry {\n  const char* name;\n  const RktabText* text;\n};\n")
  string(APPEND body "inline constexpr RktabCatalogueEntry RKTAB_CATALOGUE[] = {\n${list}};\n")
  get_filename_component(en_name "${INPUT}" NAME)
  get_filename_component(ja_name "${INPUT_JA}" NAME)
  write_if_changed("${OUTPUT}" "// Generated from ${en_name} and ${ja_name} by gen_messages.cmake: do not edit.
// Every text of rktab in UTF-8, in English and in Japanese.
#pragma once

${body}")
  return()
endif()

find_program(ICONV iconv REQUIRED)
set(sjis "${OUTPUT}.sjis")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932 "${INPUT}"
                OUTPUT_FILE "${sjis}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "iconv could not convert ${INPUT} to CP932: ${err}")
endif()
read_bytes("${sjis}" sjis_bytes)
file(REMOVE "${sjis}")
read_bytes("${INPUT}" utf8_bytes)
parse_catalogue(sjis_bytes ON sjis)
parse_catalogue(utf8_bytes OFF utf8)

set(body "")
foreach(kind sjis utf8)
  set(suffix "")
  if(kind STREQUAL "utf8")
    set(suffix "_UTF8")
  endif()
  list(LENGTH ${kind}_names count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET ${kind}_names ${i} n)
    list(GET ${kind}_texts ${i} t)
    string(SUBSTRING "${t}" 1 -1 t)
    string(APPEND body "inline constexpr char ${n}${suffix}[] = \"${t}\";\n")
  endforeach()
endforeach()

write_if_changed("${OUTPUT}" "// Generated from messages.txt by gen_messages.cmake: do not edit.
// Shift-JIS (code page 932) bytes of every program text, and as NAME_UTF8 its
// UTF-8 bytes.
#pragma once

${body}")
