# A first start (an account, nothing seen): the intro plays its three
# pictures to the main menu; each story line reads back in Persian.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
kalvor_store_prefs(${WORK}/data "${ACCOUNT}")
kalvor_run_headless(intro ${WORK}/data ${SCRIPT} 60)
if(NOT "${intro_out}${intro_err}" MATCHES "MainMenu/MainMenuUI/PlayButton\tactive=1")
  message(FATAL_ERROR "the intro did not lead to the main menu")
endif()
kalvor_check_shots(tut_intro1 tut_intro2 tut_intro3 tut_intro_main_menu)
kalvor_persian_ocr(ocr)
if(NOT ocr)
  return()
endif()
# The first line of each, light on the dark band.
kalvor_read_back(tut_intro1 90 1215 900 115 light 7 "شاهی مهربان")
kalvor_read_back(tut_intro2 90 1215 900 115 light 7 "وزیر بدجنس دستگاه")
kalvor_read_back(tut_intro3 90 1215 900 115 light 7 "قهرمان کوچک ما")
