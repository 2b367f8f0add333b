# VocabPass played headless from a prepared store: a registered debug point
# opens after the main menu, the script wins it by dragging columns, and the
# Persian of the board and the victory popup reads back through tesseract's
# Persian model (when it is installed; scripts/setup installs it).
if(TARGET kalvor)
  add_executable(kalvor_vp_ocr_crop ${CMAKE_SOURCE_DIR}/tests/programs/vocabpass/ocr_crop.cpp)
  target_link_libraries(kalvor_vp_ocr_crop PRIVATE kalvor_engine)
  add_test(NAME vocabpass_headless_win
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                   "-DACCOUNT=${_app_account}"
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/vocabpass_headless_win
                   -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/vocabpass/win.script
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/vocabpass/run_win.cmake)
  set_tests_properties(vocabpass_headless_win PROPERTIES LABELS programs TIMEOUT 180)
endif()
