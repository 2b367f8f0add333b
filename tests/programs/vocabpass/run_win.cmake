# Prepares the store, runs the win script headless, checks the shots, the
# payment and the Persian texts (OCR).
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(point "{\"details\":{\"puzzleType\":5,\"randomContent\":true,\"description\":true,\"puzzleLength\":3,\"puzzleDifficulty\":0,\"quantity\":0,\"levelNumber\":1},\"information\":{\"mapId\":1,\"pointId\":3}}")
kalvor_store_prefs(${WORK}/data "${ACCOUNT}" "IntroPlayed=#1"
  "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
  "DebugVocabPassPoint=${point}")
kalvor_run_headless(win ${WORK}/data ${SCRIPT} 120 --debug)
# Four words of an easy point pay 16 coins; the one star reached the HUD.
foreach(text "HUD/CoinIndicator/Amount" "text=\"۱۶\"" "HUD/StarIndicator/Amount")
  string(FIND "${win_out}${win_err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the output lacks \"${text}\"")
  endif()
endforeach()
kalvor_check_shots(vp_board vp_found vp_victory vp_coins)

kalvor_persian_ocr(ocr)
if(NOT ocr)
  return()
endif()
# shot x y w h ink page-mode expected: a line (mode 7) or one word (mode 8); a
# single word may come back in visual order, so both orders are accepted.
set(reads
    "vp_board|250|180|580|110|light|7|کلمه‌های باقی‌مانده: ۴"
    "vp_board|200|300|680|110|dark|7|زمینی پر از درخت میوه"
    "vp_victory|330|425|420|120|light|8|احسنت!/!تنسحا")
foreach(read IN LISTS reads)
  string(REPLACE "|" ";" f "${read}")
  kalvor_read_back(${f})
endforeach()
