// The server's domain operations shared by the endpoints and the admin commands.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calendar.h"
#include "db.h"

namespace kalvor::server {

using Json = nlohmann::ordered_json;

// A refusal of a request with nothing changed: status and the error phrase.
struct ApiError {
  int status;
  std::string error;
  std::string detail;
};

struct AssetAmount {
  std::int64_t assetId = 0;
  std::int64_t qty = 0;
};

struct EventSpec {
  std::string name;
  std::string localName;
  int prntId = 2;  // 1 main, 2 weekly, other: side
  std::int64_t assetId = 0;
  std::string fromDate;  // Persian "yyyy/mm/dd"
  std::string toDate;
  std::string msgTitle;
  std::string msgDsc;
  std::int64_t filePicId = 0;
  std::int64_t fileIconId = 0;
  int repeatDays = 0;  // > 0: a new event follows when this one ends
  struct Reward {
    int fromRow = 1;
    int toRow = 1;
    std::int64_t assetId = 0;
    std::int64_t qty = 0;
    std::string title;
  };
  std::vector<Reward> rewards;
};

struct MessageSpec {
  std::int64_t userId = 0;  // 0: every player
  std::string title;
  std::string msg;
  std::string action = "none";
  std::int64_t fileId = 0;
  int showFrame = 0;
  std::int64_t frameFileId = 0;
  std::int64_t expireAt = 0;  // 0: never
  std::vector<AssetAmount> rewards;
};

struct VoucherSpec {
  std::string code;
  std::int64_t expiresAt = 0;
  int maxUses = 1;
  std::vector<AssetAmount> prizes;
};

// Machine assets.
constexpr std::int64_t kMachineIds[4] = {5035, 460276, 460310, 460375};
constexpr std::int64_t kRecruitee = 460546;

std::int64_t createEvent(Connection& c, const Calendar& cal, const EventSpec& e, std::int64_t now);
std::int64_t addMessage(Connection& c, const MessageSpec& m, std::int64_t now);
void createVoucher(Connection& c, const VoucherSpec& v, std::int64_t now);
void setProduction(Connection& c, int level, std::int64_t assetId, std::int64_t qty,
                   std::int64_t seconds);

// Ends every event whose last day is over: ranks, rewards as messages, the next round of a
// repeating event. Safe to run from several processes at once.
void settleEvents(Connection& c, const Calendar& cal, std::int64_t now);
bool eventsToSettle(Connection& c, std::int64_t now);

// A reward owed to a player; composites are drawn now, by their chance weights.
std::int64_t createRewardHistory(Connection& c, std::int64_t userId, std::int64_t eventId, int rank,
                                 const std::vector<AssetAmount>& items, std::int64_t now);

// Applies a seed file (JSON; see server/seed/local.json) once per database.
// Returns false when the database was seeded before.
bool applySeed(Connection& c, const Calendar& cal, const Json& seed, std::int64_t now, bool force);

std::string normalizeCode(const std::string& typed);  // trim, upper case, Persian digits
bool assetExists(Connection& c, std::int64_t assetId);

}  // namespace kalvor::server
