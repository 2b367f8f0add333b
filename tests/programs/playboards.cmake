# The playthrough's solvers for Wakpad, the letter sudoku and ThreeLetter, and its
# two machines: on boards captured from the game (node tree dumps), and in the
# real game entered from the map, the stairs and the main menu (the magic machine
# against a real kalvor-server on loopback).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME playboards_solvers_unit
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/programs/playboards/solvers_unit_test.py)
  set_tests_properties(playboards_solvers_unit PROPERTIES LABELS programs TIMEOUT 60)
endif()
if(Python3_Interpreter_FOUND AND TARGET kalvor AND TARGET kalvor_prefs_set AND TARGET kalvor-server)
  add_test(NAME playboards_solvers_in_game
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/programs/playboards/solvers_game_test.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/playboards)
  set_tests_properties(playboards_solvers_in_game PROPERTIES LABELS programs TIMEOUT 300)
endif()
