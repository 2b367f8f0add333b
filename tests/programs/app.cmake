# The game run headless: scripts take screenshots, a checker reads them back.
if(TARGET kalvor)
  add_executable(kalvor_shot_check ${CMAKE_SOURCE_DIR}/tests/app/smoke/shot_check.cpp)
  target_link_libraries(kalvor_shot_check PRIVATE kalvor_engine)
  add_executable(kalvor_prefs_set ${CMAKE_SOURCE_DIR}/tests/app/smoke/prefs_set.cpp)
  target_link_libraries(kalvor_prefs_set PRIVATE kalvor_engine)

  set(_app_smoke ${CMAKE_SOURCE_DIR}/tests/app/smoke)
  set(_app_work ${CMAKE_BINARY_DIR}/app_smoke)
  # A player who already has an account, playing with --offline: the start
  # finds no network and goes on offline, the same every run. NO_ACCOUNT
  # starts from an empty store; WITH_SERVER runs a real game server on a
  # loopback address of its own for the run (the game is pointed at it, not
  # offline).
  set(_app_account "profileData={\"response\":{\"user_id\":7,\"username\":\"kalvor_7\",\"password\":\"device-7\",\"ref_code\":\"K7REF\"}}")
  function(kalvor_app_test name)
    cmake_parse_arguments(T "NO_ACCOUNT;WITH_SERVER" "SCRIPT;SIZE;EXPECT_EXIT"
                          "SHOTS;ARGS;EXPECT_OUTPUT;REJECT_OUTPUT;PREFS" ${ARGN})
    if(NOT DEFINED T_EXPECT_EXIT)
      set(T_EXPECT_EXIT 0)
    endif()
    if(NOT T_NO_ACCOUNT)
      list(PREPEND T_PREFS "${_app_account}")
    endif()
    set(server_args "")
    if(T_WITH_SERVER)
      set(server_args -DSERVER=$<TARGET_FILE:kalvor-server>
                      -DSERVER_SEED=${CMAKE_SOURCE_DIR}/server/seed/local.json)
    else()
      list(PREPEND T_ARGS --offline)
    endif()
    set(script "")
    if(T_SCRIPT)
      set(script ${_app_smoke}/${T_SCRIPT})
    endif()
    string(REPLACE ";" "\\;" shots "${T_SHOTS}")
    string(REPLACE ";" "\\;" args "${T_ARGS}")
    string(REPLACE ";" "\\;" expect "${T_EXPECT_OUTPUT}")
    string(REPLACE ";" "\\;" reject "${T_REJECT_OUTPUT}")
    string(REPLACE ";" "\\;" prefs "${T_PREFS}")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                     -DCHECK=$<TARGET_FILE:kalvor_shot_check> -DWORK=${_app_work}/${name}
                     -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set> -DPREFS=${prefs}
                     -DSCRIPT=${script} -DSIZE=${T_SIZE} -DSHOTS=${shots} -DARGS=${args}
                     -DEXPECT_EXIT=${T_EXPECT_EXIT} -DEXPECT_OUTPUT=${expect}
                     -DREJECT_OUTPUT=${reject} ${server_args}
                     -P ${_app_smoke}/run_smoke.cmake)
    set_tests_properties(${name} PROPERTIES LABELS programs TIMEOUT 180)
  endfunction()

  kalvor_app_test(app_headless_splash SCRIPT splash.script SHOTS splash_start splash
                  EXPECT_OUTPUT "Splash/SplashScreen/SplashTitleGroup/SplashTitle" "کالور")
  kalvor_app_test(app_headless_size SCRIPT splash.script SIZE 540x960 SHOTS splash)
  # A data folder the game cannot use (its path runs through a file): the
  # reason is in the window, on standard error and in the exit status.
  kalvor_app_test(app_unusable_data_folder SCRIPT start_fault.script SHOTS start_fault
                  ARGS --data-dir $<TARGET_FILE:kalvor>/data EXPECT_EXIT 1
                  EXPECT_OUTPUT "StartFault/StartFaultText" "cannot use the data folder")
  kalvor_app_test(app_headless_dump_tree ARGS --dump-tree
                  EXPECT_OUTPUT "Splash/SplashScreen/SplashBackground")
  # The shell end to end: a first start through the intro, and a finished
  # tutorial's tour of the main menu, the side menu, a popup and the bazaar.
  kalvor_app_test(app_first_start SCRIPT first_start.script
                  SHOTS first_splash first_intro first_intro_2 first_main_menu
                  EXPECT_OUTPUT "MainMenu/MainMenuUI/PlayButton\tactive=1")
  # The same first start with the game server: the first-entry popup, a
  # refused referral code, an account made without one, the login.
  kalvor_app_test(app_first_start_online SCRIPT first_start_online.script NO_ACCOUNT
                  WITH_SERVER
                  SHOTS online_first_entry online_referral online_referral_error online_intro
                        online_main_menu
                  EXPECT_OUTPUT "create_user Response : {\"response\":{\"user_id\":1,"
                                "token Response : {\"refresh\":\"***\",\"access\":\"***\""
                                "get_all_asset_info Response" "Offline mode enabled ...."
                                "MainMenu/MainMenuUI/PlayButton\tactive=1")
  kalvor_app_test(app_shell_tour SCRIPT shell_tour.script
                  PREFS "IntroPlayed=#1"
                        "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
                  SHOTS tour_splash tour_doors tour_main_menu tour_side_menu tour_exit_popup tour_shop
                  EXPECT_OUTPUT "SideMenu/")
  # The palace doors take every touch until they have opened: taps on «بازی»
  # behind them (at 3 s and 5.5 s) start nothing; the doors open onto the
  # main menu, which stays on screen all along.
  kalvor_app_test(app_doors_hold_touches SCRIPT doors.script
                  PREFS "IntroPlayed=#1"
                        "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
                  SHOTS doors_closed doors_half
                  EXPECT_OUTPUT "MainMenu/MainMenuUI/PlayButton\tactive=1"
                  REJECT_OUTPUT "Loading Towers")
  kalvor_app_test(app_script_bad_path SCRIPT bad_path.script EXPECT_EXIT 2
                  EXPECT_OUTPUT "line 2: no node matches \"Splash/NoSuchNode\"")
  kalvor_app_test(app_script_bad_command SCRIPT bad_command.script EXPECT_EXIT 2
                  EXPECT_OUTPUT "line 3: unknown command \"jump\"")
  kalvor_app_test(app_script_is_folder ARGS --script ${_app_smoke} EXPECT_EXIT 2
                  EXPECT_OUTPUT "it is a folder")
  kalvor_app_test(app_bad_flag ARGS --fullscreen EXPECT_EXIT 2 EXPECT_OUTPUT "usage: kalvor")
endif()
