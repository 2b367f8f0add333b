# Tutorial phases 13 ThreeLetterMachine and 14 Wakpad played headless to the
# chain's end (15 Last), and the first start's intro; the dialogs and the
# story read back in Persian through tesseract (when it has its model).
if(TARGET kalvor)
  # Phase 13 with 30 stars and no Ticket, stair 4 current with the piece on
  # its Wakpad point: the machine on the stairs, its first word, the Wakpad
  # lesson's two drags.
  kalvor_tutorial_test(tutorial_headless_mini_games SCRIPT mini_games.script REACHED Last
    EXTRA_PREFS "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":13,\"tutorial_step\":0}|inventoryData={\"data\":[{\"PlayerAsset\":{\"id\":6946,\"name\":\"Star\"},\"Quantity\":30},{\"PlayerAsset\":{\"id\":6947,\"name\":\"Coin\"},\"Quantity\":120}]}|ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":2,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":3,\"TotalStar\":9,\"ClaimedStar\":9},{\"StairNumber\":4,\"TotalStar\":9,\"ClaimedStar\":0}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":3,\"CurrentStairNumber\":4}|MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":2,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":3,\"lastActivePoint\":0,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":9,\"pointConditions\":[]},{\"mapId\":4,\"lastActivePoint\":14,\"maxStars\":9,\"requireStars\":3,\"claimedStars\":0,\"pointConditions\":[]}]}"
    SHOTS tut_dialog47 tut_dialog49 tut_machine_button tut_machine_popup tut_dialog50
          tut_dialog51 tut_dialog52 tut_machine_pick tut_machine_collect tut_dialog54
          tut_dialog57 tut_wakpad_drag1 tut_dialog58 tut_wakpad_drag2 tut_dialog59
          tut_wakpad_free
    READS "tut_dialog47|1405|این دستگاه از دست وزیر" "tut_dialog49|1450|دستگاه را در"
          "tut_dialog50|1405|زمان تو کم است" "tut_dialog51|1405|دو حرف اول واژه"
          "tut_dialog52|1405|جایزه بالا مال من" "tut_dialog54|1405|این واژه جابه‌جا"
          "tut_dialog57|1405|\"درسا\" است" "tut_dialog58|1405|\"قرمز\" است"
          "tut_dialog59|1405|حالا زمان راه")
  add_test(NAME tutorial_headless_intro
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set> "-DACCOUNT=${_app_account}"
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/tutorial_headless_intro
                   -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/tutorial/intro.script
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/tutorial/run_intro.cmake)
  set_tests_properties(tutorial_headless_intro PROPERTIES LABELS programs TIMEOUT 120)
endif()
