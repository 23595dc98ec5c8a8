# Runs the converter as its own process and checks what it did.
#   EXE, EMULATOR (empty natively), PATH_PREFIX ("Z:" under Wine, for files under /)
#   ARGS: the words, separated by "|", with @name@ standing for a file of the test data, written as
#         the converter's platform spells it; @out@ for the output file
#   STDIN: a file fed to standard input, or nothing
#   COPY_FROM, COPY_TO: a file of the test data copied into the work folder under another name,
#         which @copy@ stands for
#   EXPECT_RC, and any of EXPECT_STDOUT, EXPECT_STDERR, EXPECT_OUTFILE (files
#   whose bytes must match), EXPECT_STDERR_HEAD (a line that comes before
#   EXPECT_STDERR, with @name@ as in ARGS: what the log says of a named file),
#   EXPECT_STDERR_MATCH (a regular expression), EXPECT_NO_OUTFILE (the output
#   file must not exist afterwards)
cmake_minimum_required(VERSION 3.25)

set(work "${WORK_DIR}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(outfile "${work}/out.csv")

if(DEFINED COPY_TO)
  file(COPY_FILE "${DATA_DIR}/${COPY_FROM}" "${work}/${COPY_TO}")
endif()

# The names in a word, as the converter's platform spells them.
function(spell_names word result)
  string(REGEX REPLACE "@out@" "${PATH_PREFIX}${outfile}" word "${word}")
  string(REGEX REPLACE "@copy@" "${PATH_PREFIX}${work}/${COPY_TO}" word "${word}")
  string(REGEX REPLACE "@([^@]+)@" "${PATH_PREFIX}${DATA_DIR}/\\1" word "${word}")
  set(${result} "${word}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" ARGS "${ARGS}")
set(args)
foreach(arg IN LISTS ARGS)
  spell_names("${arg}" arg)
  list(APPEND args "${arg}")
endforeach()
if(DEFINED OLD_OUTFILE)
  file(WRITE "${outfile}" "${OLD_OUTFILE}")
endif()

set(input_option)
if(STDIN)
  set(input_option INPUT_FILE "${DATA_DIR}/${STDIN}")
endif()
execute_process(COMMAND ${EMULATOR} "${EXE}" ${args}
                ${input_option}
                OUTPUT_FILE "${work}/stdout" ERROR_FILE "${work}/stderr"
                RESULT_VARIABLE rc)

file(READ "${work}/stderr" stderr)
set(failures)
if(NOT rc STREQUAL EXPECT_RC)
  list(APPEND failures "exit status ${rc}, expected ${EXPECT_RC}")
endif()
function(expect_same_bytes actual expected what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${actual}" "${DATA_DIR}/${expected}"
                  RESULT_VARIABLE differs)
  if(differs)
    set(failures ${failures} "${what} differs from ${expected}" PARENT_SCOPE)
  endif()
endfunction()
if(EXPECT_STDOUT)
  expect_same_bytes("${work}/stdout" "${EXPECT_STDOUT}" "standard output")
endif()
if(EXPECT_STDERR AND DEFINED EXPECT_STDERR_HEAD)
  spell_names("${EXPECT_STDERR_HEAD}" head)
  file(READ "${DATA_DIR}/${EXPECT_STDERR}" rest)
  if(NOT stderr STREQUAL "${head}\n${rest}")
    list(APPEND failures "standard error is not \"${head}\" followed by ${EXPECT_STDERR}")
  endif()
elseif(EXPECT_STDERR)
  expect_same_bytes("${work}/stderr" "${EXPECT_STDERR}" "standard error")
endif()
if(EXPECT_OUTFILE)
  expect_same_bytes("${outfile}" "${EXPECT_OUTFILE}" "the output file")
endif()
if(DEFINED EXPECT_OUTFILE_TEXT)
  file(READ "${outfile}" text)
  if(NOT text STREQUAL EXPECT_OUTFILE_TEXT)
    list(APPEND failures "the output file holds \"${text}\", expected \"${EXPECT_OUTFILE_TEXT}\"")
  endif()
endif()
if(EXPECT_NO_OUTFILE AND EXISTS "${outfile}")
  list(APPEND failures "an output file was left behind")
endif()
if(EXPECT_STDERR_MATCH AND NOT stderr MATCHES "${EXPECT_STDERR_MATCH}")
  list(APPEND failures "standard error does not match \"${EXPECT_STDERR_MATCH}\"")
endif()
file(GLOB leftovers "${work}/out.csv.part*")
if(leftovers)
  list(APPEND failures "temporary files left behind: ${leftovers}")
endif()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "${EXE} ${args}\n  ${failures}\nstandard error:\n${stderr}")
endif()
