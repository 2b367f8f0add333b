# Stores a player on the stairs with 30 stars, 120 coins and two Tickets,
# runs a ThreeLetter script headless and checks the balances the HUD shows
# at the end (ASCII or Persian digits), the stairs button and the shots.
#   -DKALVOR -DCHECK -DPREFS_SET -DACCOUNT -DWORK -DSCRIPT -DSHOTS=a;b -DEXPECT=path=value;...
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(inventory "inventoryData={\"data\":[{\"PlayerAsset\":{\"id\":6946,\"name\":\"Star\"},\"Quantity\":30},{\"PlayerAsset\":{\"id\":6947,\"name\":\"Coin\"},\"Quantity\":120},{\"PlayerAsset\":{\"id\":6948,\"name\":\"Ticket\"},\"Quantity\":2}]}")
kalvor_store_prefs(${WORK}/data "${ACCOUNT}" "IntroPlayed=#1"
  "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
  "${inventory}")
kalvor_run_headless(play ${WORK}/data ${SCRIPT} 150)
set(all "${play_out}${play_err}")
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
kalvor_check_shots(${SHOTS})
