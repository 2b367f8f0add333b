# scripts/check-format names a file that clang-format would change, and fails.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/unformatted.cpp "int   main( ){return 0;}\n")
file(WRITE ${WORK}/formatted.cpp "int main() { return 0; }\n")
execute_process(COMMAND bash ${ROOT}/scripts/check-format ${WORK}/unformatted.cpp ${WORK}/formatted.cpp
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "unformatted.cpp" bad)
string(FIND "${out}" "/formatted.cpp" good)
if(result EQUAL 0 OR bad EQUAL -1 OR NOT good EQUAL -1)
  message(FATAL_ERROR "check-format did not refuse just the unformatted file (${result}):\n${out}${err}")
endif()
