# The game driven from outside: the --control channel through a pipe.
find_package(Python3 COMPONENTS Interpreter)
if(TARGET kalvor AND TARGET kalvor_prefs_set AND Python3_Interpreter_FOUND)
  add_test(NAME app_control_channel
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/app/control/control_pipe_test.py
                   $<TARGET_FILE:kalvor> $<TARGET_FILE:kalvor_prefs_set>
                   ${CMAKE_BINARY_DIR}/app_control)
  set_tests_properties(app_control_channel PROPERTIES LABELS programs TIMEOUT 120)
endif()
if(TARGET kalvor_store_check AND TARGET kalvor_prefs_set AND Python3_Interpreter_FOUND)
  add_test(NAME store_check_invariants
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/app/control/store_check_test.py
                   $<TARGET_FILE:kalvor_store_check> $<TARGET_FILE:kalvor_prefs_set>
                   ${CMAKE_BINARY_DIR}/store_check)
  set_tests_properties(store_check_invariants PROPERTIES LABELS programs TIMEOUT 60)
endif()

# The playthrough's map planner on the game's map designs: portals, the closed
# door, golden faces and pins, forks, free checkpoint jumps.
if(Python3_Interpreter_FOUND)
  add_test(NAME playthrough_aim_unit
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/programs/playthrough/aim_unit_test.py)
  set_tests_properties(playthrough_aim_unit PROPERTIES LABELS programs TIMEOUT 60)
  # Its side of the control channel: answers cut out of output in chunks cut anywhere.
  add_test(NAME playthrough_channel_unit
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/programs/playthrough/channel_unit_test.py)
  set_tests_properties(playthrough_channel_unit PROPERTIES LABELS programs TIMEOUT 60)
endif()

# The whole game played from a fresh data folder by tools/playthrough, against
# a real game server on loopback: two seeds, and one with kills (each restart
# checked by kalvor_store_check), through the guided tutorial up to stair 5.
# Where kills land follows real time, so the kill run's path varies; the
# planner (golden dice, golden pins, checkpoint jumps) gets it past the
# portals that guard a map's puzzles either way.
set(PLAYTHROUGH_STAIRS 5)
set(PLAYTHROUGH_KILL_STAIRS 5)
if(TARGET kalvor AND TARGET kalvor-server AND TARGET kalvor_store_check AND Python3_Interpreter_FOUND)
  foreach(run "1;" "2;" "3;--kill-every;10")
    list(GET run 0 seed)
    list(SUBLIST run 1 -1 extra)
    set(name playthrough_seed_${seed})
    set(stairs ${PLAYTHROUGH_STAIRS})
    if(extra)
      set(name playthrough_kills_seed_${seed})
      set(stairs ${PLAYTHROUGH_KILL_STAIRS})
    endif()
    add_test(NAME ${name}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/playthrough/main.py
                     --seed ${seed} --stairs ${stairs} --build ${CMAKE_BINARY_DIR} --quiet
                     --work ${CMAKE_BINARY_DIR}/playthrough/${name} --max-actions 4000 ${extra})
    set_tests_properties(${name} PROPERTIES LABELS programs TIMEOUT 600)
  endforeach()
endif()
