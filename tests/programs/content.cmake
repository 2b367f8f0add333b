# The authored content passes every check the game's code relies on.
add_test(NAME validate_content COMMAND validate-content ${CMAKE_SOURCE_DIR}/content)
set_tests_properties(validate_content PROPERTIES LABELS content)
