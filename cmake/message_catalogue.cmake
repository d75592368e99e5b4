# Reading a text catalogue: its entries, and the checks that make a catalogue
# fit to be written as a header (gen_messages.cmake writes it). An entry is a
# line "NAME<tab>text" and the lines after it that begin with a tab, which go
# on with its text; in the text, \n, \t and \\ are escapes. A line that begins
# with '#' is a comment, an empty line ends nothing and begins nothing.
#
# A catalogue is refused, with a message that names its file, when
#  - a line has no tab after its name, or a line that begins with a tab
#    follows no entry;
#  - a name is no C name, or the catalogue gives a name twice;
#  - a text holds an escape other than \n, \t and \\, a '%' that begins no
#    printf conversion, or a carriage return;
#  - the file does not end with a line feed;
# and rktab's two catalogues are refused when a name is in one alone, or when
# the English and the Japanese text of a name differ in their printf
# conversions (in order: "%s then %d" is not "%d then %s").

include_guard(GLOBAL)

# The bytes of a file as a list of hex pairs.
function(read_bytes FILE OUT)
  file(READ "${FILE}" hex HEX)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${hex}")
  set(${OUT} "${bytes}" PARENT_SCOPE)
endfunction()

# Reads the catalogue's bytes (hex pairs in the list named by BYTES_VAR) and
# sets, in the caller, the lists OUT_names, OUT_texts (each text as "\x.."
# escapes, after a leading "t") and OUT_conversions (the text's printf
# conversions one after the other, after a leading "c", so that no element
# is empty). SHIFT_JIS: the bytes are code page 932 (lead bytes tracked, so
# that a second byte 0x5C is no escape: ソ is 83 5C); otherwise they are
# UTF-8. FILE names the catalogue in a message, as FILE:LINE.
function(parse_catalogue FILE BYTES_VAR SHIFT_JIS OUT)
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
  set(line 1)             # of the byte read, counted from 1
  set(entry_line 0)       # where the entry being read begins
  set(line_ended OFF)     # the byte before was a line feed
  # An entry is kept once the line after it shows that it does not go on.
  macro(flush_entry)
    if(NOT name STREQUAL "")
      if(NOT pending_conversion STREQUAL "")
        message(FATAL_ERROR "${FILE}:${entry_line}: ${name}: a '%' without its conversion")
      endif()
      if(name IN_LIST names)
        message(FATAL_ERROR "${FILE}:${entry_line}: ${name} is given twice")
      endif()
      list(APPEND names "${name}")
      list(APPEND texts "t${text}")
      list(APPEND conversions "c${conv}")
      set(name "")
    endif()
  endmacro()
  foreach(b IN LISTS ${BYTES_VAR})
    math(EXPR v "0x${b}")
    if(line_ended)
      math(EXPR line "${line} + 1")
    endif()
    if(v EQUAL 10)
      set(line_ended ON)
    else()
      set(line_ended OFF)
    endif()
    if(v EQUAL 13)
      message(FATAL_ERROR "${FILE}:${line}: a carriage return: the lines of a catalogue end with a line feed alone")
    endif()
    if(state STREQUAL "start")
      if(v EQUAL 9)
        if(name STREQUAL "")
          message(FATAL_ERROR "${FILE}:${line}: a line that begins with a tab, and no entry before it to go on with")
        endif()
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
      set(entry_line ${line})
    endif()
    if(state STREQUAL "comment")
      if(v EQUAL 10)
        set(state "start")
      endif()
      continue()
    endif()
    if(state STREQUAL "name")
      if(v EQUAL 9)
        if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
          message(FATAL_ERROR "${FILE}:${line}: '${name}' is no C name (letters, digits and '_')")
        endif()
        set(state "text")
        set(text "")
        set(conv "")
      elseif(v EQUAL 10)
        message(FATAL_ERROR "${FILE}:${line}: '${name}' has no tab after it")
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
        message(FATAL_ERROR "${FILE}:${line}: ${name}: an unknown escape (\\n, \\t and \\\\ are known)")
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
          message(FATAL_ERROR "${FILE}:${line}: ${name}: a conversion '${pending_conversion}' printf does not know")
        endif()
      elseif(v EQUAL 37)      # '%'
        set(pending_conversion "%")
      endif()
    endif()
  endforeach()
  if(NOT state STREQUAL "start" AND NOT state STREQUAL "comment")
    message(FATAL_ERROR "${FILE}:${line}: the last line has no line feed")
  endif()
  flush_entry()
  set(${OUT}_names "${names}" PARENT_SCOPE)
  set(${OUT}_texts "${texts}" PARENT_SCOPE)
  set(${OUT}_conversions "${conversions}" PARENT_SCOPE)
endfunction()

# rkconv's catalogue, a UTF-8 file: sets OUT_names, and each name's text as
# the Shift-JIS (code page 932) bytes OUT_sjis_texts and the UTF-8 bytes
# OUT_utf8_texts (the elements as parse_catalogue gives them). The conversion
# is done by iconv, so that the bytes do not depend on the compiler's
# execution character set; WORK_FILE holds its output for the while.
function(read_rkconv_catalogue INPUT WORK_FILE OUT)
  find_program(ICONV iconv REQUIRED)
  execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932 "${INPUT}"
                  OUTPUT_FILE "${WORK_FILE}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE "${WORK_FILE}")
    message(FATAL_ERROR "iconv could not convert ${INPUT} to CP932: ${err}")
  endif()
  read_bytes("${WORK_FILE}" sjis_bytes)
  file(REMOVE "${WORK_FILE}")
  read_bytes("${INPUT}" utf8_bytes)
  parse_catalogue("${INPUT}" sjis_bytes ON sjis)
  parse_catalogue("${INPUT}" utf8_bytes OFF utf8)
  if(NOT sjis_names STREQUAL utf8_names)
    message(FATAL_ERROR "${INPUT}: its names read otherwise in Shift-JIS than in UTF-8")
  endif()
  set(${OUT}_names "${utf8_names}" PARENT_SCOPE)
  set(${OUT}_sjis_texts "${sjis_texts}" PARENT_SCOPE)
  set(${OUT}_utf8_texts "${utf8_texts}" PARENT_SCOPE)
endfunction()

# rktab's two catalogues, English (INPUT_EN) and Japanese (INPUT_JA), both
# UTF-8 only, so that a Japanese text need not be code page 932: sets
# OUT_names in the English order, and OUT_en_texts and OUT_ja_texts in that
# order (the elements as parse_catalogue gives them).
function(read_rktab_catalogues INPUT_EN INPUT_JA OUT)
  read_bytes("${INPUT_EN}" en_bytes)
  read_bytes("${INPUT_JA}" ja_bytes)
  parse_catalogue("${INPUT_EN}" en_bytes OFF en)
  parse_catalogue("${INPUT_JA}" ja_bytes OFF ja)
  foreach(n IN LISTS en_names)
    if(NOT n IN_LIST ja_names)
      message(FATAL_ERROR "${n} is in ${INPUT_EN} but not in ${INPUT_JA}")
    endif()
  endforeach()
  foreach(n IN LISTS ja_names)
    if(NOT n IN_LIST en_names)
      message(FATAL_ERROR "${n} is in ${INPUT_JA} but not in ${INPUT_EN}")
    endif()
  endforeach()
  set(ja_in_order "")
  foreach(n en_conv IN ZIP_LISTS en_names en_conversions)
    list(FIND ja_names "${n}" j)
    list(GET ja_conversions ${j} ja_conv)
    if(NOT en_conv STREQUAL ja_conv)
      string(SUBSTRING "${en_conv}" 1 -1 en_conv)
      string(SUBSTRING "${ja_conv}" 1 -1 ja_conv)
      message(FATAL_ERROR "${n}: the English text has the conversions '${en_conv}', the Japanese '${ja_conv}'")
    endif()
    list(GET ja_texts ${j} ja_text)
    list(APPEND ja_in_order "${ja_text}")
  endforeach()
  set(${OUT}_names "${en_names}" PARENT_SCOPE)
  set(${OUT}_en_texts "${en_texts}" PARENT_SCOPE)
  set(${OUT}_ja_texts "${ja_in_order}" PARENT_SCOPE)
endfunction()
