# Sound on the command line: the flags, the real mixer opened headless on
# SDL's disk driver, and a sound driver that cannot open (the game still starts).
if(TARGET kalvor)
  set(_sound_work ${CMAKE_BINARY_DIR}/app_smoke)
  kalvor_app_test(app_sound_headless_is_silent ARGS --dump-tree
                  EXPECT_OUTPUT "audio: silent (no sound device asked for)")
  kalvor_app_test(app_sound_no_audio ARGS --no-audio --audio EXPECT_EXIT 2
                  EXPECT_OUTPUT "--audio and --no-audio exclude each other")
  kalvor_app_test(app_sound_no_device ARGS --audio --mute --dump-tree
                  EXPECT_OUTPUT "audio: no sound driver" "the game plays silently"
                                "Splash/SplashScreen/SplashBackground")
  set_tests_properties(app_sound_no_device PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=no_such_driver")
  # The first start through the intro with its music and line sounds, mixed
  # for real into a file.
  kalvor_app_test(app_sound_disk_driver SCRIPT first_start.script ARGS --audio
                  EXPECT_OUTPUT "audio: SDL_mixer on the \"disk\" driver"
                                "MainMenu/MainMenuUI/PlayButton\tactive=1")
  set_tests_properties(app_sound_disk_driver PROPERTIES ENVIRONMENT
                       "SDL_AUDIODRIVER=disk;SDL_DISKAUDIOFILE=${_sound_work}/sound_disk.raw")
endif()
