# The steps the headless program tests share, for a runner to include: a
# store made with PREFS_SET, a run of KALVOR, the shots checked with CHECK and
# Persian texts read back through tesseract from crops made with CROP. The
# shots go to ${WORK}/shots.

# Stores each "key=value" (or "key=#int") in the store under `data`.
function(kalvor_store_prefs data)
  foreach(pref IN LISTS ARGN)
    execute_process(COMMAND ${PREFS_SET} ${data} ${pref} RESULT_VARIABLE ok)
    if(NOT ok EQUAL 0)
      message(FATAL_ERROR "could not store ${pref}")
    endif()
  endforeach()
endfunction()

# Runs `script` headless and offline on the store under `data` (seed 7, more
# arguments after the timeout in seconds); fails unless it exits with 0.
# Leaves what it wrote in ${name}_out and ${name}_err.
function(kalvor_run_headless name data script timeout)
  kalvor_run_headless_with(${name} ${data} ${script} ${timeout} --offline ${ARGN})
  set(${name}_out "${${name}_out}" PARENT_SCOPE)
  set(${name}_err "${${name}_err}" PARENT_SCOPE)
endfunction()

# The same against the game server at `host` (start_game_server_anywhere).
function(kalvor_run_headless_online name data script timeout host)
  kalvor_run_headless_with(${name} ${data} ${script} ${timeout} --server http://${host} ${ARGN})
  set(${name}_out "${${name}_out}" PARENT_SCOPE)
  set(${name}_err "${${name}_err}" PARENT_SCOPE)
endfunction()

function(kalvor_run_headless_with name data script timeout)
  execute_process(COMMAND ${KALVOR} --headless --data-dir ${data}
                          --screenshot-dir ${WORK}/shots --seed 7 --script ${script} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${timeout})
  message(STATUS "${name}: exit ${code}\n--- stdout\n${out}--- stderr\n${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "kalvor (${name}) exited with ${code}")
  endif()
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# Each named shot must be a sound 1080x1920 picture.
function(kalvor_check_shots)
  foreach(shot IN LISTS ARGN)
    execute_process(COMMAND ${CHECK} ${WORK}/shots/${shot}.png 1080 1920 RESULT_VARIABLE ok)
    if(NOT ok EQUAL 0)
      message(FATAL_ERROR "screenshot ${shot} failed its check")
    endif()
  endforeach()
endfunction()

# TRUE in `var` when tesseract and its Persian model are installed (the
# read-back is skipped otherwise, with a line saying why).
function(kalvor_persian_ocr var)
  set(${var} FALSE PARENT_SCOPE)
  find_program(TESSERACT tesseract)
  if(NOT TESSERACT)
    message(STATUS "tesseract is not installed: the Persian read-back is skipped")
    return()
  endif()
  execute_process(COMMAND ${TESSERACT} --list-langs OUTPUT_VARIABLE langs ERROR_VARIABLE langs)
  string(FIND "${langs}" "fas" hasFas)
  if(hasFas EQUAL -1)
    message(STATUS "tesseract has no Persian model: the Persian read-back is skipped")
    return()
  endif()
  set(${var} TRUE PARENT_SCOPE)
endfunction()

# Reads the crop x y w h of a shot (pixels, top-left origin; `ink` dark or
# light) in page mode `psm` and fails unless it holds `expected`, or one of
# its "/"-separated forms (a single word may come back in visual order).
function(kalvor_read_back shot x y w h ink psm expected)
  find_program(TESSERACT tesseract)
  set(crop ${WORK}/ocr_${shot}_${y}.png)
  execute_process(COMMAND ${CROP} ${WORK}/shots/${shot}.png ${x} ${y} ${w} ${h} ${ink} ${crop}
                  RESULT_VARIABLE ok)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "could not crop ${shot}")
  endif()
  # One thread: on a crop this small its thread pool only spins (four times slower).
  execute_process(COMMAND ${CMAKE_COMMAND} -E env OMP_THREAD_LIMIT=1
                          ${TESSERACT} ${crop} - -l fas --psm ${psm} OUTPUT_VARIABLE text
                  ERROR_QUIET)
  string(STRIP "${text}" text)
  message(STATUS "${shot} at ${y} reads \"${text}\"")
  string(REPLACE "/" ";" forms "${expected}")
  foreach(form IN LISTS forms)
    string(FIND "${text}" "${form}" at)
    if(NOT at EQUAL -1)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${shot} does not read \"${expected}\" (it reads \"${text}\")")
endfunction()

# Reads back each "shot|y|expected" of the list READS (the dialog box's text
# lines: y 1405 the first line of two, 1450 a single line, 1500 the second of
# two); nothing when tesseract or its Persian model is missing.
function(kalvor_read_back_dialogs reads)
  kalvor_persian_ocr(ocr)
  if(NOT ocr)
    return()
  endif()
  string(REPLACE "," ";" reads "${reads}")
  foreach(read IN LISTS reads)
    string(REPLACE "|" ";" f "${read}")
    list(GET f 0 shot)
    list(GET f 1 y)
    list(GET f 2 expected)
    kalvor_read_back(${shot} 120 ${y} 840 115 dark 7 "${expected}")
  endforeach()
endfunction()
