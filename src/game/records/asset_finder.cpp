/*
 * Searches the two lists of the running records store, the catalogue and the player's items,
 * through one shared helper. Each lookup first takes the store from PlayerInventory::refrence and
 * gives null when there is none. A hit is a pointer into the store's own list, not a copy: writing
 * through it changes the record, and it must not be kept past a change that adds or removes
 * elements.
 */
#include "game/records/asset_finder.h"

#include <algorithm>

#include "game/records/player_inventory.h"

namespace kalvor {

namespace {

bool hasName(const GameAssetData::GameAsset& asset, std::string_view name) {
  // An asset whose name is null matches no search.
  return asset.name.has_value() && *asset.name == name;
}

template <class List, class Pred>
auto* firstMatch(List& list, Pred pred) {
  const auto it = std::find_if(list.begin(), list.end(), pred);
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

GameAssetData::GameAsset* AssetFinder::FindAssetByID(int id) {
  auto* store = PlayerInventory::refrence;
  if (store == nullptr) return nullptr;
  return firstMatch(store->gameAssetData.response,
                    [id](const GameAssetData::GameAsset& a) { return a.id == id; });
}

GameAssetData::GameAsset* AssetFinder::FindAssetByName(std::string_view assetName) {
  auto* store = PlayerInventory::refrence;
  if (store == nullptr) return nullptr;
  return firstMatch(store->gameAssetData.response, [assetName](const GameAssetData::GameAsset& a) {
    return hasName(a, assetName);
  });
}

InventoryData::Data* AssetFinder::FindPlayerItemByID(int id) {
  auto* store = PlayerInventory::refrence;
  if (store == nullptr) return nullptr;
  return firstMatch(store->inventoryData.data,
                    [id](const InventoryData::Data& e) { return e.PlayerAsset.id == id; });
}

InventoryData::Data* AssetFinder::FindPlayerItemByName(std::string_view itemName) {
  auto* store = PlayerInventory::refrence;
  if (store == nullptr) return nullptr;
  return firstMatch(store->inventoryData.data, [itemName](const InventoryData::Data& e) {
    return hasName(e.PlayerAsset, itemName);
  });
}

}  // namespace kalvor
