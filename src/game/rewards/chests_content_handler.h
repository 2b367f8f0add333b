#pragma once

// Chest contents built on the device, in the composite form the server uses,
// drawn afresh at every call.

#include "game/records/composite_data.h"

namespace kalvor {

class ChestsContentHandler {
 public:
  // Chests 11 to 15; any other id gives an empty list.
  static CompositeData::Root GetChestContentByID(int Id);

  static CompositeData::Root GetWoodenChestContent();
  static CompositeData::Root GetSilverChestContent();
  static CompositeData::Root GetGoldenChestContent();
  static CompositeData::Root GetRoyalChestContent();
  static CompositeData::Root GetLegendaryChestContent();
};

}  // namespace kalvor
