# A real game server for a headless run: kalvor-server on its own loopback
# address at the game's port, its data in DIR, until stop_game_server().
#   start_game_server_anywhere(SERVER_EXE SEED_FILE DIR)  on a free address
#       127.x.y.z of its own; sets GAME_SERVER_PID and GAME_SERVER_HOST
#   stop_game_server(DIR)                             prints its log
# An empty SEED_FILE starts an empty server (what admin commands then add).
# The game always speaks to port 7000, so runs at the same moment need
# addresses of their own: a random one of 127/8 (from the kernel's random
# source, not cmake's clock-seeded one), another when it is served already or
# the server cannot bind it: only its own "listening" line counts.
function(start_game_server_anywhere exe seed dir)
  foreach(attempt RANGE 1 20)
    execute_process(COMMAND bash -c "echo 127.$(shuf -i 100-254 -n 1).$(shuf -i 1-254 -n 1).$(shuf -i 2-254 -n 1)"
                    OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND bash -c "(exec 3<>/dev/tcp/${host}/7000) 2>/dev/null"
                    RESULT_VARIABLE taken)
    if(taken EQUAL 0)
      continue()
    endif()
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    set(seeding "")
    if(seed)
      set(seeding "--seed '${seed}'")
    endif()
    # A watchdog ends the server with this cmake run, however the run ends.
    execute_process(
      COMMAND bash -c "'${exe}' --host '${host}' --port 7000 --data '${dir}' ${seeding} --hash-cost min >'${dir}/server.log' 2>&1 & s=$!; (while kill -0 $PPID 2>/dev/null; do sleep 1; done; kill -TERM $s 2>/dev/null) </dev/null >/dev/null 2>&1 & echo $s"
      OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(
      COMMAND bash -c "for i in $(seq 100); do grep -q 'listening on http://${host}:7000/' '${dir}/server.log' && kill -0 ${pid} 2>/dev/null && exit 0; kill -0 ${pid} 2>/dev/null || exit 1; sleep 0.1; done; exit 1"
      RESULT_VARIABLE up)
    if(up EQUAL 0)
      set(GAME_SERVER_PID ${pid} PARENT_SCOPE)
      set(GAME_SERVER_HOST ${host} PARENT_SCOPE)
      return()
    endif()
    execute_process(COMMAND bash -c "kill -TERM ${pid} 2>/dev/null; true")
    file(READ ${dir}/server.log log)
    message(STATUS "no server on ${host}: ${log}")
  endforeach()
  message(FATAL_ERROR "the game server found no free loopback address")
endfunction()

function(stop_game_server dir)
  if(GAME_SERVER_PID)
    execute_process(COMMAND bash -c "kill -TERM ${GAME_SERVER_PID}; while kill -0 ${GAME_SERVER_PID} 2>/dev/null; do sleep 0.05; done")
    file(READ ${dir}/server.log log)
    message(STATUS "--- server log\n${log}")
  endif()
endfunction()
