# Wakpad played headless from a prepared store: a player on stair 4 enters its
# map through the palace door, taps the Wakpad point under the piece and plays
# it: once to three stars by dragging tiles (the victory popup, the Golden
# Chest, back on the map), once out of time with no Ticket (given up, one star).
if(TARGET kalvor)
  set(_wakpad_prefs "IntroPlayed=#1"
      "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
      "ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":2,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":3,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":4,\"TotalStar\":9,\"ClaimedStar\":0}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":3,\"CurrentStairNumber\":4}"
      "MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":2,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":3,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":4,\"lastActivePoint\":14,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":0,\"pointConditions\":[]}]}")
  kalvor_app_test(wakpad_headless_three_stars SCRIPT ../../programs/wakpad/win.script
                  PREFS ${_wakpad_prefs}
                  SHOTS wakpad_map wakpad_enter wakpad_board wakpad_three_stars wakpad_victory
                        wakpad_coins wakpad_collect wakpad_chest wakpad_back_on_map
                  EXPECT_OUTPUT "Wakpad result: stars 3, best before 0, words 5"
                                "MapInterface/MapButtons/RollDiceButton\tactive=1")
  kalvor_app_test(wakpad_headless_time_out SCRIPT ../../programs/wakpad/give_up.script
                  PREFS ${_wakpad_prefs}
                  SHOTS wakpad_board wakpad_time_out wakpad_one_star wakpad_nothing_to_collect
                  EXPECT_OUTPUT "Wakpad result: stars 1, best before 0, words 1")
endif()
