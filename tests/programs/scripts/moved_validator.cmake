# A moved build finds its content beside the executable, without the source
# tree's path: the validator is copied with a content folder next to it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(COPY ${VALIDATOR} DESTINATION ${WORK}/bin)
file(COPY ${CONTENT}/ DESTINATION ${WORK}/bin/content)
get_filename_component(name ${VALIDATOR} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KALVOR_CONTENT_DIR ${WORK}/bin/${name}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "${WORK}/bin/content: 0 failure(s)" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the moved validator did not use the content beside it (${result}):\n${out}${err}")
endif()
# An override that holds no content is an error that names it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env KALVOR_CONTENT_DIR=${WORK}/none ${WORK}/bin/${name}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "KALVOR_CONTENT_DIR (${WORK}/none" at)
if(NOT result EQUAL 2 OR at EQUAL -1)
  message(FATAL_ERROR "a wrong override was not refused by name (${result}):\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
