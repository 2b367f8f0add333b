// clang-format off
#pragma once

#if 1
#  include <SDL_image.h>
#endif
