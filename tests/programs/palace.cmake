# The palace end to end: from the main menu to the stairs screen of a player
# on stair 7 (six doors won), a door touch while the board is not there yet,
# the stairs again, the exit popup and back to the main menu; and the stair
# jump panel of --debug.
if(TARGET kalvor)
  set(_palace_prefs "IntroPlayed=#1"
      "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":12,\"tutorial_step\":0}"
      "MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":2,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":3,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":4,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":5,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":6,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},{\"mapId\":7,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":0,\"checkPoint\":false}]}]}"
      "ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":2,\"TotalStar\":9,\"ClaimedStar\":6},{\"StairNumber\":3,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":4,\"TotalStar\":9,\"ClaimedStar\":3},{\"StairNumber\":5,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":6,\"TotalStar\":9,\"ClaimedStar\":7},{\"StairNumber\":7,\"TotalStar\":9,\"ClaimedStar\":1}],\"CurrentTowerIndex\":1,\"CurrentStairIndex\":2,\"CurrentStairNumber\":7}")
  kalvor_app_test(palace_stairs_tour SCRIPT palace_tour.script PREFS ${_palace_prefs}
                  SHOTS palace_menu palace_stairs palace_map palace_stairs_again palace_exit
                        palace_back_menu
                  EXPECT_OUTPUT "Stairs/Palace/Towers/Tower_1/Stair_7/Door_7\tactive=1"
                                "Stairs/Palace/Towers/Tower_1/Stair_7/Player\tactive=1")
  kalvor_app_test(palace_stair_test_panel SCRIPT palace_stair_test.script ARGS --debug
                  PREFS "IntroPlayed=#1"
                  SHOTS palace_stair_test
                  EXPECT_OUTPUT "MainMenu/StairTest/StairTestPanel\tactive=1")
endif()
