# The authored content passes every check the game's code relies on.
add_test(NAME validate_content COMMAND validate-content ${CMAKE_SOURCE_DIR}/content)
set_tests_properties(validate_content PROPERTIES LABELS content)
# The content folder is looked up at run time: a copied validator finds the one beside it.
add_test(NAME validate_content_moved_build
         COMMAND ${CMAKE_COMMAND} -DVALIDATOR=$<TARGET_FILE:validate-content>
                 -DCONTENT=${CMAKE_SOURCE_DIR}/content -DWORK=${CMAKE_BINARY_DIR}/moved_validator
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/programs/scripts/moved_validator.cmake)
set_tests_properties(validate_content_moved_build PROPERTIES LABELS content)
