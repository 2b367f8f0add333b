#include <httplib.h>

#include "engine/json_record.h"
