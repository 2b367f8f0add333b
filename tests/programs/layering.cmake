# The engine and the game never include SDL: only src/app talks to the window.
add_test(NAME layering_no_sdl_below_app
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/check_layering.cmake)
set_tests_properties(layering_no_sdl_below_app PROPERTIES LABELS programs)
