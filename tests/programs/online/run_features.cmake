# A player with an account on a real game server, prepared with the admin
# commands: the login's messages one after another (a news card, a reward
# flown into the HUD with a chest's members), the machine's panel and claim, the weekly board with a
# reward's information box, the star board scrolled down to the own row, the
# bazaar's voucher box and its answers, the machine again. Checks what the
# server recorded, the shots and their Persian (OCR).
#   -DKALVOR -DSERVER -DCHECK -DPREFS_SET -DCROP -DWORK -DSCRIPT
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/headless_run.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../app/smoke/game_server.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(server_dir ${WORK}/server)
start_game_server_anywhere(${SERVER} "" ${server_dir})
set(host ${GAME_SERVER_HOST})
message(STATUS "game server on ${host}")

function(admin)
  execute_process(COMMAND ${SERVER} admin --data ${server_dir} ${ARGN}
                  RESULT_VARIABLE ok OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "admin ${ARGN} failed: ${out}${err}")
  endif()
endfunction()

# Accounts are made as the game makes them (create_user); the reply's id,
# user name and referral code go to `var_id`, `var_name` and `var_id`_code.
function(make_player name password var_id var_name)
  set(body "{\"data\":{\"password\":\"${password}\",\"name\":\"${name}\",\"email\":\"\",\"mobile\":\"\",\"birth_date\":\"\",\"gender\":-1,\"is_login\":0,\"ref_code\":\"\",\"agent_ref_code\":\"\",\"status\":1}}")
  execute_process(COMMAND curl -s -f -X POST -H "Content-Type: application/json;charset=utf-8"
                          --data-binary "${body}" http://${host}:7000/api/create_user/
                  RESULT_VARIABLE ok OUTPUT_VARIABLE reply)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "create_user for ${name} failed (${ok}): ${reply}")
  endif()
  string(JSON id GET "${reply}" response user_id)
  string(JSON user GET "${reply}" response username)
  string(JSON code GET "${reply}" response ref_code)
  set(${var_id} ${id} PARENT_SCOPE)
  set(${var_id}_code ${code} PARENT_SCOPE)
  set(${var_name} ${user} PARENT_SCOPE)
endfunction()

# The player (no display name: the star board's own row reads «Not
# Registered» and sends the profile), then fourteen others ahead on the star
# board, and on the weekly dice race some ahead, some behind.
make_player("" "device-online" me me_name)
set(others "آرش" "مریم" "کاوه" "شیرین" "بهرام" "نگار" "سیاوش" "ترانه" "رستم" "پریسا"
           "فرهاد" "لیلا" "داریوش" "مهسا")
set(stars 410)
set(dice 95)
foreach(name IN LISTS others)
  make_player("${name}" "pw-${name}" id user)
  admin(grant --user ${id} --asset 6946 --qty ${stars})
  admin(grant --user ${id} --asset 6951 --qty ${dice})
  math(EXPR stars "${stars} - 25")
  math(EXPR dice "${dice} - 7")
endforeach()
admin(grant --user ${me} --asset 6946 --qty 12)
admin(grant --user ${me} --asset 6951 --qty 50)

admin(create-event --name stars --local-name "جدول ستاره‌ها" --kind main --asset 6946
      --days 28 --icon 1 --banner 21 --reward 1-1:15:1 --reward 2-10:13:1)
admin(create-event --name dice --local-name "مسابقه هفتگی تاس" --kind weekly --asset 6951
      --days 7 --icon 4 --banner 21 --reward 1-1:13:1 --reward 2-3:12:1 --reward 4-10:6948:5)
admin(add-message --user ${me} --title "خبر تازه" --msg "مسابقه هفتگی تاس شروع شد!")
admin(add-message --user ${me} --title "هدیه" --msg "سکه و یک صندوق طلایی برای تو" --reward 6947:500
      --reward 13:1)
admin(create-voucher --code NOWRUZ --prize 6947:300 --prize 6953:2 --max-uses 10)
admin(create-voucher --code OLDCODE --prize 6947:1 --days 0)
admin(grant --user ${me} --asset 5035 --qty 1)
foreach(made "6947:500" "6951:100" "6953:3")
  string(REPLACE ":" ";" m "${made}")
  list(GET m 0 asset)
  list(GET m 1 qty)
  # Ready at once: the round is complete when the machine is first seen.
  admin(set-production --level 1 --asset ${asset} --qty ${qty} --seconds 0)
endforeach()

set(data ${WORK}/data)
kalvor_store_prefs(${data}
  "profileData={\"response\":{\"user_id\":${me},\"username\":\"${me_name}\",\"password\":\"device-online\",\"ref_code\":\"${me_code}\"}}"
  "IntroPlayed=#1"
  "TutorialProgressData={\"is_complete\":1,\"tutorial_level\":15,\"tutorial_step\":0}")
kalvor_run_headless_online(play ${data} ${SCRIPT} 200 ${host})
stop_game_server(${server_dir})
set(all "${play_out}${play_err}")

# What the server recorded: one allocation, one voucher taken and two
# refused, one ledger post (the machine's claim), the weekly and star boards.
file(READ ${server_dir}/access.log served)
foreach(pair "POST /api/allocate_event_reward_to_user_by_evnt_usr_his/ 200=1"
             "POST /api/assign_ticket_reward/ 200=1" "POST /api/assign_ticket_reward/ 400=2"
             "GET /api/get_weekly_leader_board=1" "GET /api/get_total_winner_leader_board=1")
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 request)
  list(GET kv 1 times)
  string(REGEX MATCHALL "${request}" found "${served}")
  list(LENGTH found count)
  if(NOT count EQUAL times)
    message(FATAL_ERROR "the server answered \"${request}\" ${count} times, not ${times}")
  endif()
endforeach()
foreach(text "\"next_service\":[\"claim_timing_assets\"]"
             "notifications: on \"reminder_channel1\""
             "Success : {\"data\":[{\"asset_id\":6947,\"qty\":300}"
             "Failed : {\"error\":\"voucher claimed before\"}"
             "Failed : {\"error\":\"ticket_name is expire\"}")
  string(FIND "${all}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the run's output lacks \"${text}\"")
  endif()
endforeach()
# The HUD at the end, each reward once: coins 500 of the message, 100 of its
# chest, 500 of the machine, 300 of the voucher; dice the server's 50, 25 of
# the chest, 100 of the machine; pins 3 of the machine, 2 of the voucher and
# the chest's draw (1 or 3); the server's 12 stars through the ledger.
foreach(pattern "HUD/CoinIndicator/Amount[^\n]*text=\"۱۴۰۰\""
                "HUD/NormalDiceIndicator/Amount[^\n]*text=\"۱۷۵\""
                "HUD/StarIndicator/Amount[^\n]*text=\"۱۲\""
                "HUD/GoldenPinIndicator/Amount[^\n]*text=\"(۶|۸)\""
                "HUD/WeeklyEventIndicator\tactive=1" "HUD/MainEventIndicator\tactive=1")
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "the final dump lacks \"${pattern}\"")
  endif()
endforeach()

kalvor_check_shots(online_news online_reward_card online_reward_flight online_reward_chest
                   online_machine_panel
                   online_machine_collect online_menu_badges online_weekly_board
                   online_weekly_info online_star_board online_star_board_scrolled
                   online_voucher_typed online_voucher_prizes online_voucher_used
                   online_voucher_expired online_machine_again online_menu_end)

kalvor_persian_ocr(ocr)
if(NOT ocr)
  return()
endif()
# shot x y w h ink page-mode expected (pixels, top-left origin; Persian
# zeros may read as dots, a number in either order).
set(reads
    "online_news|330|820|420|110|dark|7|خبر تازه"
    "online_news|380|1085|470|90|dark|7|مسابقه هفتگی"
    "online_reward_card|370|1370|340|110|light|7|دریافت جایزه"
    "online_reward_chest|250|740|110|80|light|7|۱۰۰/۱.۰"
    "online_machine_panel|330|200|420|110|light|7|رادیوی جادویی"
    "online_machine_panel|690|835|110|90|dark|7|۵۰۰/۵.۰"
    "online_weekly_board|250|545|580|110|dark|7|مسابقه هفتگی تاس"
    "online_weekly_info|300|665|140|95|dark|7|۹۵/۵۹"
    "online_star_board_scrolled|300|545|480|110|dark|7|جدول ستاره‌ها"
    "online_star_board_scrolled|820|1605|100|100|dark|7|۱۵/۵۱"
    "online_voucher_used|250|850|580|100|dark|7|این کد قبلا توسط شما"
    "online_voucher_used|300|955|480|100|dark|7|استفاده شده"
    "online_voucher_expired|200|850|680|100|dark|7|تاریخ استفاده از کد")
foreach(read IN LISTS reads)
  string(REPLACE "|" ";" f "${read}")
  kalvor_read_back(${f})
endforeach()
