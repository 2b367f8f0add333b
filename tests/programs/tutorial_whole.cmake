# The whole tutorial in one run: tools/playthrough from a fresh data folder
# against a real game server on a loopback address of its own, tapping what
# the finger shows and solving every board through the input queue, until
# phase 15 with the tutorial complete and the game at rest on the stairs or a
# map. No phase may be skipped; the first dialog of each phase 1 to 14 is
# pictured and read back with tesseract's Persian model, and the store holds
# the chain's end. The seed is one whose free play reaches a Wakpad board
# after phase 13 without kills; stair 15 is only the ceiling.
find_package(Python3 COMPONENTS Interpreter)
set(TUTORIAL_WHOLE_SEED 3)
if(TARGET kalvor AND TARGET kalvor-server AND TARGET kalvor_store_check AND Python3_Interpreter_FOUND)
  add_test(NAME tutorial_whole_chain
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/playthrough/main.py
                   --until-tutorial --seed ${TUTORIAL_WHOLE_SEED} --stairs 15
                   --build ${CMAKE_BINARY_DIR} --quiet --max-actions 6000
                   --work ${CMAKE_BINARY_DIR}/playthrough/tutorial_whole_chain)
  set_tests_properties(tutorial_whole_chain PROPERTIES LABELS programs TIMEOUT 600)
endif()
# The checker itself on that run's pictures and store: each fault it must see; and
# a real skipped phase (the --debug stair jump) failing the record of a run.
if(TEST tutorial_whole_chain AND TARGET kalvor_prefs_set)
  set_tests_properties(tutorial_whole_chain PROPERTIES FIXTURES_SETUP tutorial_whole_run)
  add_test(NAME tutorial_whole_check_faults
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/app/control/tutorial_check_test.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/playthrough/tutorial_whole_chain
                   $<TARGET_FILE:kalvor_prefs_set> ${CMAKE_BINARY_DIR}/tutorial_check)
  set_tests_properties(tutorial_whole_check_faults PROPERTIES LABELS programs TIMEOUT 120
                       FIXTURES_REQUIRED tutorial_whole_run)
endif()
