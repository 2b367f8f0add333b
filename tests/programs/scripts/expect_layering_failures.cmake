# Runs the layering check over a tree that breaks every rule once
# (-DROOT=<fixture>) and fails unless each breakage is reported.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree that breaks it")
endif()
foreach(expected
        "src/engine/loop/uses_game.h: #include \"game/records/item_manager.h\""
        "src/engine/uses_app.cpp: #include \"app/window.h\""
        "src/engine/uses_sdl.cpp: #include <SDL.h>"
        "src/game/shell/uses_app.cpp: #include \"app/script.h\""
        "src/game/uses_sdl.h: #  include <SDL_image.h>"
        "server/uses_game.cpp: #include \"game/records/player_inventory.h\""
        "server/uses_app.h: #include \"app/command_line.h\"")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${expected}\noutput:\n${err}")
  endif()
endforeach()
# Includes that respect the layers are not reported.
foreach(fine "src/game/fine.cpp" "src/app/fine.cpp" "server/fine.cpp")
  string(FIND "${err}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "reported although it keeps the layers: ${fine}\noutput:\n${err}")
  endif()
endforeach()
