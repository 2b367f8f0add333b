# Project-wide compile flags, applied through one interface target.
add_library(kalvor_flags INTERFACE)
target_compile_options(kalvor_flags INTERFACE -Wall -Wextra)
if(KALVOR_WERROR)
  target_compile_options(kalvor_flags INTERFACE -Werror)
endif()
if(KALVOR_SANITIZE)
  target_compile_options(kalvor_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kalvor_flags INTERFACE -fsanitize=address,undefined)
endif()
if(KALVOR_FUZZ)
  target_compile_options(kalvor_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kalvor_flags INTERFACE -fsanitize=address,undefined)
endif()
# Release builds keep their assertions.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
