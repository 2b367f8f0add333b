# The ThreeLetter machine played headless from the stairs screen: a game of
# three right picks that runs out of time and pays its catches at collect,
# and a wrong first pick that pays nothing (tests/programs/threeletter).
if(TARGET kalvor)
  foreach(run "play|tl_stairs\;tl_popup\;tl_board\;tl_right_pick\;tl_third_word\;tl_collect\;tl_back_on_stairs|CoinIndicator=122=۱۲۲\;TicketIndicator=1=۱\;NormalDiceIndicator=1=۱"
              "wrong_pick|tl_wrong_pick\;tl_empty_collect\;tl_wrong_back_on_stairs|CoinIndicator=120=۱۲۰\;TicketIndicator=1=۱")
    string(REPLACE "|" ";" f "${run}")
    list(GET f 0 name)
    list(GET f 1 shots)
    list(GET f 2 expect)
    add_test(NAME threeletter_headless_${name}
             COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                     -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                     -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set> "-DACCOUNT=${_app_account}"
                     -DWORK=${CMAKE_BINARY_DIR}/app_smoke/threeletter_${name}
                     -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/threeletter/${name}.script
                     "-DSHOTS=${shots}" "-DEXPECT=${expect}"
                     -P ${CMAKE_SOURCE_DIR}/tests/programs/threeletter/run.cmake)
    set_tests_properties(threeletter_headless_${name} PROPERTIES LABELS programs TIMEOUT 200)
  endforeach()
endif()
