# The tutorial played headless from a first start: the script taps what the
# finger shows through phases 1 to 4, the run must end in phase 5 (VP_02), and
# the dialogs read back in Persian through tesseract (when it has its model).
if(TARGET kalvor)
  add_test(NAME tutorial_headless_first_phases
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                   "-DACCOUNT=${_app_account}"
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/tutorial_headless_first_phases
                   -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/tutorial/first_phases.script
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/tutorial/run_first_phases.cmake)
  set_tests_properties(tutorial_headless_first_phases PROPERTIES LABELS programs TIMEOUT 180)
endif()
