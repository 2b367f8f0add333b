# The online features played headless against a real game server on a
# loopback address of the run's own: messages and a reward, the magic
# machine, the weekly and star boards, the bazaar's voucher box
# (tests/programs/online).
if(TARGET kalvor AND TARGET kalvor-server)
  add_test(NAME online_headless_features
           COMMAND ${CMAKE_COMMAND} -DKALVOR=$<TARGET_FILE:kalvor>
                   -DSERVER=$<TARGET_FILE:kalvor-server>
                   -DCHECK=$<TARGET_FILE:kalvor_shot_check>
                   -DPREFS_SET=$<TARGET_FILE:kalvor_prefs_set>
                   -DCROP=$<TARGET_FILE:kalvor_vp_ocr_crop>
                   -DWORK=${CMAKE_BINARY_DIR}/app_smoke/online_headless_features
                   -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/programs/online/features.script
                   -P ${CMAKE_SOURCE_DIR}/tests/programs/online/run_features.cmake)
  set_tests_properties(online_headless_features PROPERTIES LABELS programs TIMEOUT 240)
endif()
