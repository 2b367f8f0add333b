# Includes point one way: engine <- game <- app, and the server stands apart from the game.
add_test(NAME layering_includes_point_one_way
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/check_layering.cmake)
set_tests_properties(layering_includes_point_one_way PROPERTIES LABELS programs)
# The check itself reports every kind of breakage (a small tree that breaks each rule once).
add_test(NAME layering_check_reports_each_rule
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/programs/layering_fixture
                 -DCHECK=${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/check_layering.cmake
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/expect_layering_failures.cmake)
set_tests_properties(layering_check_reports_each_rule PROPERTIES LABELS programs)
