/*
 * Opens chests through ChestsContentHandler and compares their whole content, as an ordered list
 * of asset ids and quantities, with the combinations its weighted draws allow. For the random
 * chests, open() counts each distinct content over many openings from the fixture's seeded source,
 * and expectShare() compares a count with the product of the draw probabilities. The number of
 * distinct contents is checked as well, so an unexpected combination fails even if it is rare.
 */
#include "game/rewards/chests_content_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/records/records_fixture.h"

namespace kalvor {
namespace {

using Entries = std::vector<std::pair<int, int>>;  // asset id, qty

constexpr int kCoin = 6947, kTicket = 6948, kNormalDice = 6951, kGoldenDice = 6952,
              kGoldenPin = 6953;

Entries entries(const CompositeData::Root& chest, int chestId) {
  Entries out;
  for (const auto& m : chest.response) {
    EXPECT_EQ(m.cmp_asset_id, chestId);
    EXPECT_EQ(m.id + m.is_const_qty + m.pecnt + m.file_id, 0);
    out.emplace_back(m.asset_id, m.qty);
  }
  return out;
}

class ChestsContentTest : public test_support::RecordsTest {
 protected:
  // How often each full content came out of `draws` openings.
  std::map<Entries, int> open(int chestId, int draws) {
    // The key is the full list including its order, so the same items in another order would count
    // as a different content.
    std::map<Entries, int> seen;
    for (int i = 0; i < draws; ++i) {
      ++seen[entries(ChestsContentHandler::GetChestContentByID(chestId), chestId)];
    }
    return seen;
  }
  static constexpr int kDraws = 20000;

  // Divides by kDraws, so the map must come from open() called with that same count. The tolerance
  // of 0.015 equals 300 of the 20000 openings.
  void expectShare(const std::map<Entries, int>& seen, const Entries& content, double share) {
    const auto it = seen.find(content);
    ASSERT_NE(it, seen.end());
    EXPECT_NEAR(static_cast<double>(it->second) / kDraws, share, 0.015);
  }
};

TEST_F(ChestsContentTest, WoodenChestSometimesHoldsAGoldenPin) {
  const Entries base = {{kCoin, 300}, {kNormalDice, 5}};
  Entries withPin = base;
  withPin.emplace_back(kGoldenPin, 1);
  const auto seen = open(11, kDraws);
  EXPECT_EQ(seen.size(), 2u);
  expectShare(seen, base, 0.70);
  expectShare(seen, withPin, 0.30);
}

TEST_F(ChestsContentTest, SilverChestsDifferOnlyInPinsAndOneGoldenDice) {
  const Entries base = {{kCoin, 500}, {kNormalDice, 10}, {kTicket, 1}};
  // The pin entry is present either way and only its quantity changes, while the golden dice entry
  // is left out when its draw fails. Two independent draws give four contents.
  auto with = [&](int pins, bool dice) {
    Entries e = base;
    e.emplace_back(kGoldenPin, pins);
    if (dice) e.emplace_back(kGoldenDice, 1);
    return e;
  };
  const auto seen = open(12, kDraws);
  EXPECT_EQ(seen.size(), 4u);
  expectShare(seen, with(1, false), 0.7 * 0.7);
  expectShare(seen, with(1, true), 0.7 * 0.3);
  expectShare(seen, with(2, false), 0.3 * 0.7);
  expectShare(seen, with(2, true), 0.3 * 0.3);
}

TEST_F(ChestsContentTest, GoldenChestDrawsPinsAndDice) {
  const auto seen = open(13, kDraws);
  EXPECT_EQ(seen.size(), 4u);
  auto content = [](int pins, int dice) {
    return Entries{{kCoin, 100}, {kNormalDice, 25}, {kGoldenPin, pins}, {kGoldenDice, dice}};
  };
  expectShare(seen, content(1, 1), 0.7 * 0.8);
  expectShare(seen, content(3, 1), 0.3 * 0.8);
  expectShare(seen, content(1, 2), 0.7 * 0.2);
  expectShare(seen, content(3, 2), 0.3 * 0.2);
}

TEST_F(ChestsContentTest, RoyalChestMakesThreeDraws) {
  const auto seen = open(14, kDraws);
  // Three two-way draws give 2 x 2 x 2 = 8 contents. Only the two extremes have their share
  // checked: 0.392 with every draw low and 0.018 with every draw high.
  EXPECT_EQ(seen.size(), 8u);
  expectShare(seen,
              {{kCoin, 2000}, {kNormalDice, 30}, {kGoldenPin, 7}, {kTicket, 5}, {kGoldenDice, 4}},
              0.7 * 0.7 * 0.8);
  expectShare(seen,
              {{kCoin, 2000}, {kNormalDice, 30}, {kGoldenPin, 10}, {kTicket, 8}, {kGoldenDice, 6}},
              0.3 * 0.3 * 0.2);
}

TEST_F(ChestsContentTest, LegendaryChestIsFixed) {
  const auto seen = open(15, 50);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(
      seen.begin()->first,
      (Entries{
          {kCoin, 5000}, {kNormalDice, 100}, {kGoldenDice, 10}, {kTicket, 15}, {kGoldenPin, 15}}));
}

TEST_F(ChestsContentTest, OtherIdsAreEmpty) {
  // 10 and 16 lie just outside the chest ids 11 to 15, and 6947 is the coin's asset id, which must
  // not be taken for a chest.
  for (int id : {0, 10, 16, -11, 6947, 5035}) {
    EXPECT_TRUE(ChestsContentHandler::GetChestContentByID(id).response.empty()) << id;
  }
}

TEST_F(ChestsContentTest, ContentIsTheCompositeRecordForm) {
  const auto chest = ChestsContentHandler::GetLegendaryChestContent();
  EXPECT_EQ(
      engine::toJsonText(chest.response.at(0)),
      R"({"id":0,"cmp_asset_id":15,"asset_id":6947,"is_const_qty":0,"pecnt":0,"qty":5000,"file_id":0})");
}

TEST_F(ChestsContentTest, SameSeedSameChests) {
  engine::SeededRandom a(7), b(7);
  auto draws = [&](engine::SeededRandom& r) {
    // Copies the current services and swaps only the random source, so the fixture's prefs and
    // analytics stay in place.
    engine::Services services = platform();
    services.random = &r;
    setPlatform(services);
    std::vector<Entries> out;
    for (int i = 0; i < 20; ++i)
      out.push_back(entries(ChestsContentHandler::GetRoyalChestContent(), 14));
    return out;
  };
  // Each run opens 20 royal chests from its own source, so equal results need the same number and
  // order of draws at every opening.
  const auto first = draws(a);
  EXPECT_EQ(first, draws(b));
}

}  // namespace
}  // namespace kalvor
