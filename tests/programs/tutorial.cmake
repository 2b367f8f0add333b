# The tutorial played headless: a script taps what the finger shows, the run
# must reach the phase after its last, and the dialogs read back in Persian
# through tesseract (when it has its model).
if(TARGET kalvor)
  function(kalvor_tutorial_test name)
    cmake_parse_arguments(T "" "SCRIPT;REACHED;EXTRA_PREFS" "SHOTS;READS" ${ARGN})
    string(REPLACE ";" "," shots "${T_SHOTS}")
    string(REPLACE ";" "," reads "${T_READS}")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                     -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                     -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                     "-DACCOUNT=${_app_account}" "-DEXTRA_PREFS=${T_EXTRA_PREFS}"
                     -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                     -DWORK=${CMAKE_BINARY_DIR}/app_smoke/${name}
                     -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/tutorial/${T_SCRIPT}
                     -DREACHED=${T_REACHED} "-DSHOTS=${shots}" "-DREADS=${reads}"
                     -P ${CMAKE_SOURCE_DIR}/tests/programs/tutorial/run_phases.cmake)
    set_tests_properties(${name} PROPERTIES LABELS programs TIMEOUT 180)
  endfunction()

  # From a first start through phases 1 to 4 (the map, the die, the coins, the
  # first board, the stars) into phase 5.
  kalvor_tutorial_test(tutorial_headless_first_phases SCRIPT first_phases.script REACHED VP_02
    SHOTS tut_dialog01 tut_dice_ring tut_dialog03 tut_dialog04 tut_dialog07 tut_dialog08
          tut_victory tut_dialog09
    READS "tut_dialog01|1405|اینجا کجا است" "tut_dialog03|1405|هدیه من به تو است"
          "tut_dialog04|1450|این دستگاه چیست" "tut_dialog07|1405|ستون راست را بکش"
          "tut_dialog09|1405|هر بازی که ببری")
  # Phase 6 on the stairs with the door of stair 1 won, into phase 7.
  kalvor_tutorial_test(tutorial_headless_stairs_door SCRIPT stairs_door.script REACHED Map_04
    EXTRA_PREFS "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":6,\"tutorial_step\":1}|MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":3,\"requireStars\":2,\"claimedStars\":3,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]}]}|ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":3,\"ClaimedStar\":3}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":1,\"CurrentStairNumber\":2}"
    SHOTS tut_dialog14 tut_door2 tut_phase7_map
    READS "tut_dialog14|1450|و هر پله نقشه")
  # Phases 7 to 10 from phase 6's end (the same store), into phase 11: the
  # golden pin, the portal and the golden die on stair 2, the minister's flight
  # to stair 4 and its door won with the tutorial's words.
  kalvor_tutorial_test(tutorial_headless_pins_dice_door SCRIPT pins_dice_door.script
    REACHED MagicMachine
    EXTRA_PREFS "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":6,\"tutorial_step\":1}|MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":3,\"requireStars\":2,\"claimedStars\":3,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]}]}|ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":3,\"ClaimedStar\":3}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":1,\"CurrentStairNumber\":2}"
    SHOTS tut_dialog16 tut_dialog18 tut_pin_ring tut_dialog19 tut_dialog22 tut_dialog26
          tut_golden_offer tut_dialog27 tut_dialog28 tut_dialog29 tut_dialog32 tut_dialog33
          tut_dialog37 tut_dialog38 tut_dialog39 tut_dialog40 tut_door_won tut_phase11_menu
    READS "tut_dialog16|1405|این راه خیلی دراز است" "tut_dialog19|1405|ایستگاه تو است"
          "tut_dialog27|1450|تاس طلایی عالی است" "tut_dialog28|1405|دستگاه جادویی حالا مال من است"
          "tut_dialog32|1405|با بلیت هر دستگاه" "tut_dialog38|1405|نام هر پنجره"
          "tut_dialog39|1405|یک پنجره درست شد" "tut_dialog40|1450|بقیه را هم درست کن")
endif()
