# A real game server for a headless run: kalvor-server on its own loopback
# address at the game's port, its data in DIR, until stop_game_server().
#   start_game_server(SERVER_EXE HOST SEED_FILE DIR)  sets GAME_SERVER_PID
#   stop_game_server(DIR)                             prints its log
function(start_game_server exe host seed dir)
  file(MAKE_DIRECTORY ${dir})
  # Another server left on the address would answer in this one's place.
  execute_process(COMMAND bash -c "(exec 3<>/dev/tcp/${host}/7000) 2>/dev/null"
                  RESULT_VARIABLE taken)
  if(taken EQUAL 0)
    message(FATAL_ERROR "${host}:7000 is already served by another process (a run left behind?)")
  endif()
  execute_process(
    COMMAND bash -c "'${exe}' --host '${host}' --port 7000 --data '${dir}' --seed '${seed}' --hash-cost min >'${dir}/server.log' 2>&1 & echo $!"
    OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(
    COMMAND bash -c "for i in $(seq 100); do (exec 3<>/dev/tcp/${host}/7000) 2>/dev/null && kill -0 ${pid} 2>/dev/null && exit 0; kill -0 ${pid} 2>/dev/null || exit 1; sleep 0.1; done; exit 1"
    RESULT_VARIABLE up)
  if(NOT up EQUAL 0)
    file(READ ${dir}/server.log log)
    execute_process(COMMAND kill -TERM ${pid})
    message(FATAL_ERROR "the game server did not start:\n${log}")
  endif()
  set(GAME_SERVER_PID ${pid} PARENT_SCOPE)
endfunction()

function(stop_game_server dir)
  if(GAME_SERVER_PID)
    execute_process(COMMAND bash -c "kill -TERM ${GAME_SERVER_PID}; while kill -0 ${GAME_SERVER_PID} 2>/dev/null; do sleep 0.05; done")
    file(READ ${dir}/server.log log)
    message(STATUS "--- server log\n${log}")
  endif()
endfunction()
