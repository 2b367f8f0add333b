# Sound on the command line: the flags, the real mixer opened headless on
# SDL's disk driver, and a sound driver that cannot open (the game still starts).
if(TARGET kalvor)
  kalvor_app_test(app_sound_headless_is_silent ARGS --dump-tree
                  EXPECT_OUTPUT "audio: silent (no sound device asked for)")
  kalvor_app_test(app_sound_no_audio ARGS --no-audio --audio EXPECT_EXIT 2
                  EXPECT_OUTPUT "--audio and --no-audio exclude each other")
  kalvor_app_test(app_sound_no_device ARGS --audio --dump-tree
                  EXPECT_OUTPUT "audio: no sound driver" "the game plays silently"
                                "Splash/SplashScreen/SplashBackground")
  set_tests_properties(app_sound_no_device PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=no_such_driver")

  # The first start through the intro, its music and line sounds mixed for
  # real into a file: heard; silent with --mute; silent with both side-menu
  # switches stored off (the players run, muted).
  function(kalvor_disk_audio_test name expect)
    cmake_parse_arguments(T "" "" "ARGS;PREFS" ${ARGN})
    # A player with an account, offline (see kalvor_app_test).
    list(PREPEND T_ARGS --offline)
    list(PREPEND T_PREFS "${_app_account}")
    string(REPLACE ";" "\\;" args "${T_ARGS}")
    string(REPLACE ";" "\\;" prefs "${T_PREFS}")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                     -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                     -DWORK=${CMAKE_BINARY_DIR}/app_smoke/${name}
                     -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/app/smoke/first_start.script
                     -DEXPECT=${expect} -DARGS=${args} -DPREFS=${prefs}
                     -P ${CMAKE_SOURCE_DIR}/tests/programs/scripts/check_disk_audio.cmake)
    set_tests_properties(${name} PROPERTIES LABELS programs TIMEOUT 180)
  endfunction()
  kalvor_disk_audio_test(app_sound_disk_heard sound)
  kalvor_disk_audio_test(app_sound_disk_mute_flag silence ARGS --mute)
  kalvor_disk_audio_test(app_sound_disk_side_menu_off silence PREFS "MusicStat=#0" "SoundStat=#0")
  kalvor_disk_audio_test(app_sound_disk_music_only sound PREFS "SoundStat=#0")
endif()
