# Two headless runs from prepared stores (the door open, the door shut); checks
# the shots, what the dump tells of the stairs and the piece, and the Persian
# texts (OCR, when tesseract and its Persian model are installed).
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run name claimed)
  set(data ${WORK}/${name}/data)
  # Stair 1 (no door) passed by its two stars; the piece on stair 2's door.
  set(map "{\"MapData\":[{\"mapId\":1,\"lastActivePoint\":11,\"maxStars\":2,\"requireStars\":2,\"claimedStars\":2,\"pointConditions\":[]},{\"mapId\":2,\"lastActivePoint\":18,\"maxStars\":4,\"requireStars\":3,\"claimedStars\":${claimed},\"pointConditions\":[]}]}")
  set(progress "{\"StairsProgressDatas\":[{\"StairNumber\":1,\"TotalStar\":2,\"ClaimedStar\":2},{\"StairNumber\":2,\"TotalStar\":4,\"ClaimedStar\":${claimed}}],\"CurrentTowerIndex\":0,\"CurrentStairIndex\":1,\"CurrentStairNumber\":2}")
  kalvor_store_prefs(${data} "${ACCOUNT}" "IntroPlayed=#1"
    "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}"
    "MapsAndTowersData=${map}" "ProgressData=${progress}")
  kalvor_run_headless(${name} ${data} ${SCRIPTS}/${name}.script 150)
  set(${name}_out "${${name}_out}" PARENT_SCOPE)
endfunction()

run(climb 3)
run(shut 1)

# Won: stair 3 holds the player, stair 2 lost its door, the star and the 250
# coins reached the HUD.
foreach(pattern "Stair_3/Player\tactive=1" "Stair_2/Door_2\tactive=0"
                "HUD/StarIndicator/Amount[^\n]*text=\"(1|۱)\""
                "HUD/CoinIndicator/Amount[^\n]*text=\"(250|۲۵۰)\"")
  string(REGEX MATCH "${pattern}" found "${climb_out}")
  if(NOT found)
    message(FATAL_ERROR "the climb's dump lacks \"${pattern}\"")
  endif()
endforeach()
# Shut: no board was built, and the piece went back to the start point.
string(FIND "${shut_out}" "VocabDoorBoard" board)
if(NOT board EQUAL -1)
  message(FATAL_ERROR "the shut door let the player onto the board")
endif()
string(REGEX MATCH "Map/StairMap/Points/Point_00\tactive=1\trect=[-0-9.]+,([-0-9]+)" start
       "${shut_out}")
set(startY ${CMAKE_MATCH_1})
string(REGEX MATCH "Map/PlayerInMap\tactive=1\trect=[-0-9.]+,([-0-9]+)" piece "${shut_out}")
set(pieceY ${CMAKE_MATCH_1})
if(NOT start OR NOT piece)
  message(FATAL_ERROR "the shut run's dump lacks the start point or the piece")
endif()
math(EXPR apart "${pieceY} - ${startY}")
if(apart GREATER 1 OR apart LESS -1)
  message(FATAL_ERROR "the piece stands at height ${pieceY}, not on the start point (${startY})")
endif()

kalvor_check_shots(vd_open vd_board vd_won vd_victory vd_stairs vd_shut)

kalvor_persian_ocr(ocr)
if(NOT ocr)
  return()
endif()
# shot x y w h ink page-mode expected (pixels, top-left origin): the shut
# door's two lines, a two-word tile of the board, a solved window's header.
set(reads
    "vd_shut|280|790|520|100|dark|7|برای باز شدن درب"
    "vd_shut|250|905|580|110|dark|7|۲ دیگر نیاز دارید"
    "vd_board|662|1152|178|96|dark|7|قرمه سبزی"
    "vd_won|440|540|200|110|dark|7|حیوانات")
foreach(read IN LISTS reads)
  string(REPLACE "|" ";" f "${read}")
  kalvor_read_back(${f})
endforeach()
