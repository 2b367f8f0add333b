# Stores a player on the stairs with 30 stars, 120 coins and two Tickets,
# runs a ThreeLetter script headless and checks the balances the HUD shows
# at the end (ASCII or Persian digits), the stairs button and the shots.
#   -DKALVOR -DCHECK -DPREFS_SET -DACCOUNT -DWORK -DSCRIPT -DSHOTS=a;b -DEXPECT=path=value;...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(inventory "inventoryData={\"data\":[{\"PlayerAsset\":{\"id\":6946,\"name\":\"Star\"},\"Quantity\":30},{\"PlayerAsset\":{\"id\":6947,\"name\":\"Coin\"},\"Quantity\":120},{\"PlayerAsset\":{\"id\":6948,\"name\":\"Ticket\"},\"Quantity\":2}]}")
foreach(pref "${ACCOUNT}" "IntroPlayed=#1"
             "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
             "${inventory}")
  execute_process(COMMAND ${PREFS_SET} ${WORK}/data ${pref} RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "could not store ${pref}")
  endif()
endforeach()
execute_process(COMMAND ${KALVOR} --headless --offline --data-dir ${WORK}/data
                        --screenshot-dir ${WORK}/shots --seed 7 --script ${SCRIPT}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 150)
message(STATUS "exit ${code}\n--- stdout\n${out}--- stderr\n${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "kalvor exited with ${code}")
endif()
set(all "${out}${err}")
# Back on the stairs with the machine's button on view.
if(NOT all MATCHES "StairsInterface/ThreeLetterButton\tactive=1")
  message(FATAL_ERROR "the stairs button is not on view at the end")
endif()
foreach(pair IN LISTS EXPECT)
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 node)
  list(GET kv 1 ascii)
  list(GET kv 2 persian)
  if(NOT all MATCHES "HUD/${node}/Amount\t[^\n]*text=\"(${ascii}|${persian})\"")
    message(FATAL_ERROR "HUD/${node} does not show ${ascii}")
  endif()
endforeach()
foreach(shot IN LISTS SHOTS)
  execute_process(COMMAND ${CHECK} ${WORK}/shots/${shot}.png 1080 1920 RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "screenshot ${shot} failed its check")
  endif()
endforeach()
