# The game driven from outside: the --control channel through a pipe.
find_package(Python3 COMPONENTS Interpreter)
if(TARGET kalvor AND TARGET kalvor_prefs_set AND Python3_Interpreter_FOUND)
  add_test(NAME app_control_channel
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/app/control/control_pipe_test.py
                   $<TARGET_FILE:kalvor> $<TARGET_FILE:kalvor_prefs_set>
                   ${CMAKE_BINARY_DIR}/app_control)
  set_tests_properties(app_control_channel PROPERTIES LABELS programs TIMEOUT 120)
endif()
