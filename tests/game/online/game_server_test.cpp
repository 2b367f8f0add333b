/*
 * Probes a running server through ServiceManager, then stops it and probes again, so both answers
 * of the check are covered.
 */
#include "game_server.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/online/service_manager.h"

namespace kalvor {
namespace {

// The fixture's server answers the game's own server probe (the bare port).
TEST(GameServerTest, TheRunnerReachesTheServerInTheTest) {
  test_support::GameServer server;
  engine::Loop loop;
  engine::test_support::TempDir dir;
  ServiceManager service(loop, {server.url(), "", dir.path()});
  service.http().setPumpWaitMillis(5);
  engine::OwnerToken owner;
  std::optional<bool> up;
  loop.start(service.CheckServerConnection([&](bool ok) { up = ok; }), owner);
  loop.runUntil([&] { return up.has_value(); }, 600);
  // An empty optional equals neither true nor false, so a probe that never answered fails here
  // too.
  EXPECT_EQ(up, true);
  server.stop();
  // Emptied, or the second wait would end at once on the first answer.
  up.reset();
  loop.start(service.CheckServerConnection([&](bool ok) { up = ok; }), owner);
  loop.runUntil([&] { return up.has_value(); }, 600);
  EXPECT_EQ(up, false);
}

}  // namespace
}  // namespace kalvor
