# A store with an account and the intro seen (and EXTRA_PREFS, "|"-separated);
# the script plays its phases, the run must reach REACHED; SHOTS are checked
# and READS ("shot|y|text", ";"-separated) read back.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefs "${ACCOUNT}" "IntroPlayed=#1")
if(EXTRA_PREFS)
  string(REPLACE "|" ";" extra "${EXTRA_PREFS}")
  list(APPEND prefs ${extra})
endif()
kalvor_store_prefs(${WORK}/data ${prefs})
kalvor_run_headless(phases ${WORK}/data ${SCRIPT} 120)
string(FIND "${phases_out}${phases_err}" "tutorial Phase is : ${REACHED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the run did not reach tutorial phase ${REACHED}")
endif()
string(REPLACE "," ";" SHOTS "${SHOTS}")
kalvor_check_shots(${SHOTS})

kalvor_persian_ocr(ocr)
if(NOT ocr)
  return()
endif()
# shot|y|expected: the first line of a two-line dialog (y 1405) or a one-line
# dialog (y 1450), read as one line; a part of the line is enough.
string(REPLACE "," ";" READS "${READS}")
foreach(read IN LISTS READS)
  string(REPLACE "|" ";" f "${read}")
  list(GET f 0 shot)
  list(GET f 1 y)
  list(GET f 2 expected)
  kalvor_read_back(${shot} 120 ${y} 840 115 dark 7 "${expected}")
endforeach()
