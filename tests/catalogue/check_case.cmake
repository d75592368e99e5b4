# Runs gen_messages.cmake on one case of cases/ and tells whether it did what
# the case expects:
#   cmake -DGENERATOR=gen_messages.cmake -DCASE=cases/NAME -DWORK=DIR -P check_case.cmake
# A case holds rkconv's catalogue (messages.txt) or rktab's two
# (messages-en.txt, messages-ja.txt), and what must come of them: the header
# byte for byte (expected.h), or a refusal (refused.txt: its message, which
# names the catalogue without its directory) with no header written.

foreach(v GENERATOR CASE WORK)
  if(NOT ${v})
    message(FATAL_ERROR "check_case.cmake needs -D${v}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(header "${WORK}/messages.h")
if(EXISTS "${CASE}/messages.txt")
  set(inputs -DINPUT=${CASE}/messages.txt)
else()
  set(inputs -DINPUT=${CASE}/messages-en.txt -DINPUT_JA=${CASE}/messages-ja.txt)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${inputs} -DOUTPUT=${header} -P "${GENERATOR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(EXISTS "${CASE}/refused.txt")
  file(READ "${CASE}/refused.txt" want)
  string(STRIP "${want}" want)
  # CMake folds a long message over indented lines.
  string(REGEX REPLACE "[ \t\n]+" " " said "${err}")
  string(REPLACE "${CASE}/" "" said "${said}")
  if(rc EQUAL 0)
    message(FATAL_ERROR "accepted a catalogue it must refuse with: ${want}")
  endif()
  string(FIND "${said}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "refused, but without the message: ${want}\nIt said:\n${err}")
  endif()
  if(EXISTS "${header}")
    message(FATAL_ERROR "refused, and yet wrote ${header}")
  endif()
else()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "refused a catalogue it must accept:\n${err}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${CASE}/expected.h" "${header}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    file(READ "${header}" got)
    message(FATAL_ERROR "the header differs from ${CASE}/expected.h; it is:\n${got}")
  endif()
endif()
