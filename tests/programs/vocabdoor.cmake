# The door played headless from prepared stores: stair 2's door entered with
# the map's stars, won by moving words through the input queue, the victory
# popup, and the stairs with stair 3 current; then the shut door of a map with
# too few stars, its Persian text read back through tesseract's Persian model.
if(TARGET kalvor)
  add_test(NAME vocabdoor_headless_climb
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                   "-DACCOUNT=${_app_account}"
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/vocabdoor_headless_climb
                   -DSCRIPTS=${CMAKE_SOURCE_DIR}/tests/programs/vocabdoor
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/vocabdoor/run_climb.cmake)
  set_tests_properties(vocabdoor_headless_climb PROPERTIES LABELS programs TIMEOUT 240)
endif()
