#pragma once

// The contents of a composite asset (a chest or a machine): from the server's
// composite reply, or built on the device for chests.

#include <vector>

#include "engine/json_record.h"

namespace kalvor::CompositeData {

struct Composite {
  int id = 0;            // server row id; not read
  int cmp_asset_id = 0;  // the composite the row belongs to
  int asset_id = 0;      // the member
  int is_const_qty = 0;  // not read
  int pecnt = 0;         // chance of this member in percent
  int qty = 0;
  int file_id = 0;  // not read
};
KALVOR_JSON_RECORD(Composite, Nulls::Keep, id, cmp_asset_id, asset_id, is_const_qty, pecnt, qty,
                   file_id)

struct Root {
  std::vector<Composite> response;
};
KALVOR_JSON_RECORD(Root, Nulls::Keep, response)

}  // namespace kalvor::CompositeData
