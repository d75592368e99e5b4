cmake_minimum_required(VERSION 3.20)
# Writes a text catalogue (message_catalogue.cmake reads and checks it) as a
# header of byte strings.
#
# rkconv's catalogue (INPUT alone) gives one
#   inline constexpr char NAME[] = "\x..\x..";
# per entry, holding the text's Shift-JIS (code page 932) bytes, and a twin
# NAME_UTF8 with its UTF-8 bytes (for a terminal whose locale is UTF-8):
#   cmake -DINPUT=messages.txt -DOUTPUT=messages.h -P gen_messages.cmake
#
# rktab's catalogue is two files, English (INPUT) and Japanese (INPUT_JA);
# the header gives each name as a pair of texts,
#   inline constexpr RktabText NAME = {"english", "japanese"};
# and RKTAB_CATALOGUE lists them all:
#   cmake -DINPUT=en.txt -DINPUT_JA=ja.txt -DOUTPUT=x.h -P gen_messages.cmake
#
# A catalogue that is refused stops the run with its message, before OUTPUT
# is written.

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "gen_messages.cmake needs -DINPUT=... and -DOUTPUT=...")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/message_catalogue.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")

# The elements of a list that parse_catalogue gives have a leading letter.
macro(without_lead VAR)
  string(SUBSTRING "${${VAR}}" 1 -1 ${VAR})
endmacro()

if(INPUT_JA)
  read_rktab_catalogues("${INPUT}" "${INPUT_JA}" rktab)
  set(body "struct RktabText {\n  const char* en;\n  const char* ja;\n};\n\n")
  set(list "")
  foreach(n en_text ja_text IN ZIP_LISTS rktab_names rktab_en_texts rktab_ja_texts)
    without_lead(en_text)
    without_lead(ja_text)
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

read_rkconv_catalogue("${INPUT}" "${OUTPUT}.sjis" rkconv)
set(body "")
foreach(n t IN ZIP_LISTS rkconv_names rkconv_sjis_texts)
  without_lead(t)
  string(APPEND body "inline constexpr char ${n}[] = \"${t}\";\n")
endforeach()
foreach(n t IN ZIP_LISTS rkconv_names rkconv_utf8_texts)
  without_lead(t)
  string(APPEND body "inline constexpr char ${n}_UTF8[] = \"${t}\";\n")
endforeach()

write_if_changed("${OUTPUT}" "// Generated from messages.txt by gen_messages.cmake: do not edit.
// Shift-JIS (code page 932) bytes of every program text, and as NAME_UTF8 its
// UTF-8 bytes.
#pragma once

${body}")
