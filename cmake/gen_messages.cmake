cmake_minimum_required(VERSION 3.20)
# Turns the UTF-8 text catalogue INPUT into the header OUTPUT: one
#   inline constexpr char NAME[] = "\x..\x..";
# per catalogue entry, holding the text's Shift-JIS (code page 932) bytes. An
# entry is a line "NAME<tab>text" and the lines after it that begin with a tab,
# which go on with its text. Each entry also gets a twin NAME_UTF8 with the
# text's UTF-8 bytes: for a terminal whose locale is UTF-8, and for rktab.
# Run as: cmake -DINPUT=messages.txt -DOUTPUT=messages.h -P gen_messages.cmake
#
# The conversion is done by iconv, so the bytes do not depend on the compiler's
# execution character set. In the catalogue, \n, \t and \\ are escapes; a
# backslash that is the second byte of a two-byte character (ソ is 83 5C) is
# part of that character, so lead bytes are tracked while the escapes are read.

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "gen_messages.cmake needs -DINPUT=... and -DOUTPUT=...")
endif()

find_program(ICONV iconv REQUIRED)
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(sjis "${OUTPUT}.sjis")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932 "${INPUT}"
                OUTPUT_FILE "${sjis}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "iconv could not convert ${INPUT} to CP932: ${err}")
endif()

# Reads the catalogue's bytes (hex pairs in the list named by BYTES_VAR) and
# appends the declarations to the variable named by BODY_VAR. SHIFT_JIS: the
# bytes are code page 932 (track lead bytes, write NAME); otherwise they are
# UTF-8 (write NAME_UTF8).
function(parse_catalogue BYTES_VAR SHIFT_JIS BODY_VAR)
  set(body "${${BODY_VAR}}")
  set(state "start")      # start | comment | name | text
  set(name "")
  set(text "")
  set(pending_lead OFF)   # the previous text byte was a Shift-JIS lead byte
  set(pending_escape OFF) # the previous text byte was a backslash escape
  # An entry is written once the line after it shows that it does not go on.
  macro(flush_entry)
    if(NOT name STREQUAL "")
      if(SHIFT_JIS)
        string(APPEND body "inline constexpr char ${name}[] = \"${text}\";\n")
      else()
        string(APPEND body "inline constexpr char ${name}_UTF8[] = \"${text}\";\n")
      endif()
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
    endif()
  endforeach()
  if(NOT state STREQUAL "start" AND NOT state STREQUAL "comment")
    message(FATAL_ERROR "catalogue must end with a line feed")
  endif()
  flush_entry()
  set(${BODY_VAR} "${body}" PARENT_SCOPE)
endfunction()

file(READ "${sjis}" hex HEX)
file(REMOVE "${sjis}")
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" sjis_bytes "${hex}")
file(READ "${INPUT}" hex HEX)
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" utf8_bytes "${hex}")

set(body "")
parse_catalogue(sjis_bytes ON body)
parse_catalogue(utf8_bytes OFF body)

set(content "// Generated from messages.txt by gen_messages.cmake: do not edit.\n// Shift-JIS (code page 932) bytes of every program text, and as NAME_UTF8 its
// UTF-8 bytes.\n#pragma once\n\n${body}")
# Rewrite only on change, so that a rebuild does not recompile everything.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
