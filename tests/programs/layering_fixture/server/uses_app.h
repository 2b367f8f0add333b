#pragma once

#include "app/command_line.h"
