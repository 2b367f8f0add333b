# The fuzz targets, shared by the libFuzzer build (scripts/fuzz) and the
# replay of kept inputs in the normal test run.
set(KALVOR_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(KALVOR_FUZZ_TARGETS records server_replies content script)

# Inputs beyond the kept corpus: the real content files and the smoke scripts.
set(KALVOR_FUZZ_SEEDS_content ${CMAKE_SOURCE_DIR}/content ${CMAKE_SOURCE_DIR}/tests/game/content/fixtures)
file(GLOB KALVOR_FUZZ_SEEDS_script ${CMAKE_SOURCE_DIR}/tests/app/smoke/*.script)

# The sources of one target: its own file, and the script parser (which lives
# with the front end, whose library needs SDL) for the script target.
function(kalvor_fuzz_sources name out)
  set(sources ${KALVOR_FUZZ_DIR}/targets/${name}_fuzz.cpp)
  if(name STREQUAL "script")
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/app/script.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
