# A fresh store with an account and the intro seen; the script plays phases 1
# to 4; the shots are checked and the dialogs read back.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(pref "${ACCOUNT}" "IntroPlayed=#1")
  execute_process(COMMAND ${PREFS_SET} ${WORK}/data ${pref} RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "could not store ${pref}")
  endif()
endforeach()
execute_process(COMMAND ${KALVOR} --headless --data-dir ${WORK}/data --screenshot-dir ${WORK}/shots
                        --seed 7 --offline --script ${SCRIPT}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message(STATUS "exit ${code}\n--- stdout\n${out}--- stderr\n${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "kalvor exited with ${code}")
endif()
string(FIND "${out}${err}" "tutorial Phase is : VP_02" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the run did not reach tutorial phase 5 (VP_02)")
endif()
foreach(shot tut_dialog01 tut_dice_ring tut_dialog03 tut_dialog04 tut_dialog07 tut_dialog08
             tut_victory tut_dialog09)
  execute_process(COMMAND ${CHECK} ${WORK}/shots/${shot}.png 1080 1920 RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "screenshot ${shot} failed its check")
  endif()
endforeach()

find_program(TESSERACT tesseract)
if(NOT TESSERACT)
  message(STATUS "tesseract is not installed: the Persian read-back is skipped")
  return()
endif()
execute_process(COMMAND ${TESSERACT} --list-langs OUTPUT_VARIABLE langs ERROR_VARIABLE langs)
string(FIND "${langs}" "fas" hasFas)
if(hasFas EQUAL -1)
  message(STATUS "tesseract has no Persian model: the Persian read-back is skipped")
  return()
endif()
# shot|y|expected: the first line of a two-line dialog (y 1405) or a one-line
# dialog (y 1450), read as one line; a part of the line is enough.
set(reads
    "tut_dialog01|1405|اینجا کجا است"
    "tut_dialog03|1405|هدیه من به تو است"
    "tut_dialog04|1450|این دستگاه چیست"
    "tut_dialog07|1405|ستون راست را بکش"
    "tut_dialog09|1405|هر بازی که ببری")
foreach(read IN LISTS reads)
  string(REPLACE "|" ";" f "${read}")
  list(GET f 0 shot)
  list(GET f 1 y)
  list(GET f 2 expected)
  set(crop ${WORK}/ocr_${shot}.png)
  execute_process(COMMAND ${CROP} ${WORK}/shots/${shot}.png 120 ${y} 840 115 dark ${crop}
                  RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "could not crop ${shot}")
  endif()
  execute_process(COMMAND ${TESSERACT} ${crop} - -l fas --psm 7 OUTPUT_VARIABLE text ERROR_QUIET)
  string(STRIP "${text}" text)
  message(STATUS "${shot} reads \"${text}\"")
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${shot} does not read \"${expected}\" (it reads \"${text}\")")
  endif()
endforeach()
