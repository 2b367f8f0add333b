# The letter sudoku played headless from a prepared store: a player on stair 7
# whose piece stands on the stair's Sudoku point (point 3, square 8) taps it,
# enters from the invitation and, with seed 7's deal, solves the square by
# dragging tiles, sees the victory popup and the chest's items and is back on
# the map; another spends every move and is led back to the map unpaid.
if(TARGET kalvor)
  set(_sudoku_maps "MapsAndTowersData={\"MapData\":[")
  foreach(id 1 2 3 4 5 6)
    string(APPEND _sudoku_maps "{\"mapId\":${id},\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":6,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]},")
  endforeach()
  string(APPEND _sudoku_maps "{\"mapId\":7,\"lastActivePoint\":3,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":1,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":0,\"checkPoint\":false}]}]}")
  set(_sudoku_prefs "IntroPlayed=#1"
      "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
      "${_sudoku_maps}"
      "ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":2,\"TotalStar\":9,\"ClaimedStar\":6},{\"StairNumber\":3,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":4,\"TotalStar\":9,\"ClaimedStar\":3},{\"StairNumber\":5,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":6,\"TotalStar\":9,\"ClaimedStar\":7},{\"StairNumber\":7,\"TotalStar\":9,\"ClaimedStar\":1}],\"CurrentTowerIndex\":1,\"CurrentStairIndex\":2,\"CurrentStairNumber\":7}")
  kalvor_app_test(sudoku_headless_win SCRIPT ../../programs/sudoku/win.script ARGS --seed 7
                  PREFS ${_sudoku_prefs}
                  SHOTS sudoku_map sudoku_enter sudoku_deal sudoku_board sudoku_lines sudoku_won
                        sudoku_victory sudoku_chest sudoku_back_on_map
                  EXPECT_OUTPUT "Sudoku: square 8 solved with 19 moves left"
                                "text=\"حرکت‌های باقی‌مانده: ۱۹\""
                                "Map/StairMap\tactive=1")
  kalvor_app_test(sudoku_headless_out_of_moves SCRIPT ../../programs/sudoku/out_of_moves.script
                  ARGS --seed 7 PREFS ${_sudoku_prefs}
                  SHOTS sudoku_falling sudoku_out_of_moves sudoku_out_back_on_map
                  EXPECT_OUTPUT "Sudoku: the moves are spent"
                                "text=\"حرکت‌ها تمام شد!\""
                                "text=\"حرکت‌های باقی‌مانده: ۰\""
                                "Map/StairMap\tactive=1")
endif()
