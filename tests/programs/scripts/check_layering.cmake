# Fails when an include crosses the layers the wrong way:
#   src/engine and src/game never include SDL (only src/app talks to the window);
#   src/engine never includes game/ or app/; src/game never includes app/;
#   server/ never includes the game (game/ or app/).
# Run with -DROOT=<source tree>.
set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]")
set(rules
    "src/engine|SDL|SDL below src/app"
    "src/game|SDL|SDL below src/app"
    "src/engine|game/|the engine includes the game"
    "src/engine|app/|the engine includes the front end"
    "src/game|app/|the game includes the front end"
    "server|game/|the server includes the game"
    "server|app/|the server includes the front end")
set(bad "")
foreach(rule ${rules})
  string(REPLACE "|" ";" fields "${rule}")
  list(GET fields 0 folder)
  list(GET fields 1 prefix)
  list(GET fields 2 why)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp
       ${ROOT}/${folder}/*.cc)
  foreach(file ${sources})
    file(STRINGS ${file} hits REGEX "${include_line}${prefix}")
    foreach(hit ${hits})
      file(RELATIVE_PATH rel ${ROOT} ${file})
      string(STRIP "${hit}" hit)
      list(APPEND bad "${rel}: ${hit} (${why})")
    endforeach()
  endforeach()
endforeach()
if(bad)
  # One plain line each (a fatal message would rewrap them).
  foreach(line ${bad})
    message("${line}")
  endforeach()
  list(LENGTH bad count)
  message(FATAL_ERROR "layering broken by ${count} include(s)")
endif()
