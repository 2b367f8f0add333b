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

kalvor_read_back_dialogs("${READS}")
