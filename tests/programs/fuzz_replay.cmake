# The fuzz targets replay their kept corpus and every crash input found so far
# (tests/fuzz/crashes/<target>/): fast, and under the sanitizer build too.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/targets.cmake)
foreach(name ${KALVOR_FUZZ_TARGETS})
  kalvor_fuzz_sources(${name} sources)
  add_executable(fuzz_replay_${name} ${sources} ${KALVOR_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(fuzz_replay_${name} PRIVATE ${KALVOR_FUZZ_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_replay_${name} PRIVATE kalvor_game)
  add_test(NAME fuzz_replay_${name}
           COMMAND fuzz_replay_${name} ${KALVOR_FUZZ_DIR}/corpus/${name}
                   ${KALVOR_FUZZ_DIR}/crashes/${name} ${KALVOR_FUZZ_SEEDS_${name}})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
