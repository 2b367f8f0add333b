# The format check of scripts/test refuses what clang-format would change.
add_test(NAME format_check_refuses_unformatted
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/format_check
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/format_refuses.cmake)
set_tests_properties(format_check_refuses_unformatted PROPERTIES LABELS programs)
