# Runs kalvor headless with its real mixer on SDL's disk driver and checks
# whether anything sounded in the mixed output.
#   -DKALVOR=exe -DPREFS_SET=exe -DWORK=dir -DSCRIPT=file -DEXPECT=sound|silence
#   [-DARGS=a;b] [-DPREFS=key=value;key=#int]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(pref IN LISTS PREFS)
  execute_process(COMMAND ${PREFS_SET} ${WORK}/data ${pref} RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "could not store ${pref}")
  endif()
endforeach()
set(ENV{SDL_AUDIODRIVER} disk)
set(ENV{SDL_DISKAUDIOFILE} ${WORK}/mixed.raw)
execute_process(COMMAND ${KALVOR} --headless --audio --data-dir ${WORK}/data --seed 7
                        --script ${SCRIPT} ${ARGS}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message(STATUS "exit ${code}\n--- stderr\n${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "kalvor exited with ${code}")
endif()
string(FIND "${err}" "audio: SDL_mixer on the \"disk\" driver" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the mixer did not open on the disk driver")
endif()
file(SIZE ${WORK}/mixed.raw bytes)
# 16-bit stereo at 44100 Hz: at least half a second was mixed.
if(bytes LESS 88200)
  message(FATAL_ERROR "only ${bytes} bytes of output")
endif()
file(READ ${WORK}/mixed.raw samples HEX)
string(REGEX MATCH "[1-9a-f]" sounded "${samples}")
if(EXPECT STREQUAL "sound" AND NOT sounded)
  message(FATAL_ERROR "${bytes} bytes of output, all silence")
elseif(EXPECT STREQUAL "silence" AND sounded)
  message(FATAL_ERROR "something sounded in ${bytes} bytes that should be silent")
endif()
message(STATUS "${bytes} bytes of output: ${EXPECT} as expected")
