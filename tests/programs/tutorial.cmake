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
  # The chain from a first start on the game's own content into phase 11:
  # stair 1's boards, its escape point (stair 1 passed by its stars), the
  # palace's door of stair 2, phases 7 to 10 and stair 4's door.
  kalvor_tutorial_test(tutorial_headless_chain SCRIPT chain.script REACHED MagicMachine
    SHOTS tut_dialog10 tut_second_won tut_back_on_stair1 tut_dialog14 tut_stair2_door
          tut_dialog16 tut_dialog22 tut_dialog28 tut_dialog33 tut_door_won tut_phase11_menu
    READS "tut_dialog14|1450|و هر پله نقشه" "tut_dialog28|1405|دستگاه جادویی حالا مال من است")
  # Phase 6 on the stairs with stair 1 passed by its two stars, into phase 7.
  kalvor_tutorial_test(tutorial_headless_stairs_door SCRIPT stairs_door.script REACHED Map_04
    EXTRA_PREFS "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":6,\"tutorial_step\":1}|MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":2,\"requireStars\":2,\"claimedStars\":2,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]}]}|ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":2,\"ClaimedStar\":2}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":1,\"CurrentStairNumber\":2}"
    SHOTS tut_dialog14 tut_door2 tut_phase7_map
    READS "tut_dialog14|1450|و هر پله نقشه")
  # Phases 7 to 10 from phase 6's end (the same store), into phase 11: the
  # golden pin, the portal and the golden die on stair 2, the minister's flight
  # to stair 4 and its door won with the tutorial's words.
  kalvor_tutorial_test(tutorial_headless_pins_dice_door SCRIPT pins_dice_door.script
    REACHED MagicMachine
    EXTRA_PREFS "TutorialProgressData={\"is_complete\":0,\"tutorial_level\":6,\"tutorial_step\":1}|MapsAndTowersData={\"MapData\":[{\"mapId\":1,\"lastActivePoint\":0,\"maxStars\":2,\"requireStars\":2,\"claimedStars\":2,\"pointConditions\":[{\"condition\":0,\"checkPoint\":true},{\"condition\":2,\"checkPoint\":false}]}]}|ProgressData={\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":2,\"ClaimedStar\":2}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":1,\"CurrentStairNumber\":2}"
    SHOTS tut_dialog16 tut_dialog18 tut_pin_ring tut_dialog19 tut_dialog22 tut_dialog26
          tut_golden_offer tut_dialog27 tut_dialog28 tut_dialog29 tut_dialog32 tut_dialog33
          tut_dialog37 tut_dialog38 tut_dialog39 tut_dialog40 tut_door_won tut_phase11_menu
    READS "tut_dialog16|1405|این راه خیلی دراز است" "tut_dialog19|1405|ایستگاه تو است"
          "tut_dialog27|1450|تاس طلایی عالی است" "tut_dialog28|1405|دستگاه جادویی حالا مال من است"
          "tut_dialog32|1405|با بلیط هر دستگاه" "tut_dialog38|1405|نام هر پنجره"
          "tut_dialog39|1405|یک پنجره درست شد" "tut_dialog40|1450|بقیه را هم درست کن")
  # Phases 11 and 12 with the game server (an address of its own): the
  # machine at a first start in phase 11, the name and the boards at the next.
  string(REPLACE ";" "," online_shots
         "tut_dialog41;tut_machine_ring;tut_dialog42;tut_dialog43;tut_claim_ring;tut_welcome;tut_dialog44;tut_name;tut_dialog45;tut_dialog46;tut_phase13")
  add_test(NAME tutorial_headless_machine_and_boards
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DSERVER=$<TARGET_FILE:kalvor-server>
                   -DSERVER_SEED=${CMAKE_SOURCE_DIR}/server/seed/local.json
                   -DSMOKE_DIR=${CMAKE_SOURCE_DIR}/tests/app/smoke
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/tutorial_headless_machine_and_boards
                   "-DSHOTS=${online_shots}"
                   "-DREADS=tut_dialog41|1405|رادیوی جادویی دوباره,tut_dialog42|1405|چقدر سکه و تاس,tut_dialog43|1405|دکمه برداشت را بزن,tut_dialog44|1450|نامت را بنویس,tut_dialog45|1500|رویش بزن و جایت را ببین,tut_dialog46|1405|مسابقه هفتگی"
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/tutorial/run_online_phases.cmake)
  set_tests_properties(tutorial_headless_machine_and_boards PROPERTIES LABELS programs TIMEOUT 240)
endif()
