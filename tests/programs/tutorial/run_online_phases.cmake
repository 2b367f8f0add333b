# Tutorial phases 11 and 12 with a real game server (an address of its own): a first
# start in phase 11 (the account made on the first-entry road) plays
# machine.script, the next start (a login with the probe) boards.script; the
# run must reach ThreeLetterMachine; SHOTS are checked and READS read back.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
include(${SMOKE_DIR}/game_server.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
kalvor_store_prefs(${WORK}/data "IntroPlayed=#1"
                   "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":11,\"tutorial_step\":0}")
set(GAME_SERVER_PID "")
start_game_server_anywhere(${SERVER} ${SERVER_SEED} ${WORK}/server)
set(all "")
foreach(part machine boards)
  execute_process(COMMAND ${KALVOR} --headless --server http://${GAME_SERVER_HOST} --data-dir ${WORK}/data
                          --screenshot-dir ${WORK}/shots --seed 7
                          --script ${CMAKE_CURRENT_LIST_DIR}/${part}.script
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  message(STATUS "${part}: exit ${code}\n--- stdout\n${out}--- stderr\n${err}")
  if(NOT code EQUAL 0)
    stop_game_server(${WORK}/server)
    message(FATAL_ERROR "kalvor (${part}) exited with ${code}")
  endif()
  string(APPEND all "${out}${err}")
endforeach()
stop_game_server(${WORK}/server)
string(FIND "${all}" "tutorial Phase is : ThreeLetterMachine" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the runs did not reach tutorial phase ThreeLetterMachine")
endif()
string(REPLACE "," ";" SHOTS "${SHOTS}")
kalvor_check_shots(${SHOTS})

kalvor_read_back_dialogs("${READS}")
