# The board end to end: a new player enters stair 1 from the main menu and
# walks it with the stair's tutorial dice (no dice are bought) to its first
# puzzle point, with screenshots along the way.
if(TARGET kalvor)
  kalvor_app_test(board_walk_stair_1 SCRIPT board_walk.script
                  PREFS "IntroPlayed=#1"
                  SHOTS board_map board_roll board_coin_point board_collected board_puzzle_point
                  EXPECT_OUTPUT "Try to instantiate map number : 0"
                                "Map/StairMap/Points/Point_05"
                                "VocabPass/VocabPassBoard\tactive=1"
                                # the shown clue is centred from the moment the board opens
                                "VocabPass/VocabPassBoard/VpQuestions/QuestionRow\tactive=1\trect=540.0,1500.0")
endif()
