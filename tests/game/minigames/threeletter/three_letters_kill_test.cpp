// The ThreeLetter entry killed again and again. A child process enters the
// machine from the stairs on a real SQLite store and dies just before its
// N-th durable commit or at a random frame of the entry's fade; the next
// child restarts on that store and checks, before it enters again:
//
// Invariant: every Ticket spent has its game. The Tickets spent equal the
// machines that started (each child notes a start in a file beside the store
// in the frame its board is built, before any later kill can land).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/random.h"
#include "engine/temp_dir.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/three_letter_controllers.h"
#include "game/minigames/threeletter/ui_three_letter_popup.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kKills = 10;
#else
constexpr int kKills = 60;
#endif
#else
constexpr int kKills = 60;
#endif
constexpr int kTickets = 3;

enum Exit : int {
  KilledAtCommit = 10,
  KilledAtFrame = 11,
  Entered = 12,
  NoTicketsLeft = 13,
  Broken = 20
};

int StartedGames(const std::filesystem::path& dir) {
  std::ifstream in(dir / "started");
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

void NoteStart(const std::filesystem::path& dir) {
  // A killed process leaves its written file behind: no sync is needed.
  std::ofstream(dir / "started", std::ios::app) << "started\n" << std::flush;
}

int Balance(std::string_view name) {
  const auto* item = AssetFinder::FindPlayerItemByName(name);
  return item ? item->Quantity : -1;
}

[[noreturn]] void Live(const std::filesystem::path& dir, int killAtCommit, int killAtFrame) {
  engine::log::setEchoToStderr(false);
  auto store = engine::openSqlitePrefs(dir);
  TestServices services(7);
  services.store = store.get();
  services.storeAccount();
  services.storePastTheIntro();
  const bool first = !store->hasKey(TagsAndPrefs::inventoryData);
  auto driver =
      std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
  if (!driver->reachMainMenu()) _exit(Broken);
  if (first) {
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star)->PlayerAsset, 30,
                          ItemManager::kTestSource);
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket)->PlayerAsset,
                          kTickets, ItemManager::kTestSource);
  }
  const int spent = kTickets - Balance(TagsAndPrefs::Ticket);
  if (spent != StartedGames(dir)) {
    std::fprintf(stderr, "invariant broken: %d Ticket(s) spent for %d game(s)\n", spent,
                 StartedGames(dir));
    _exit(Broken);
  }
  if (Balance(TagsAndPrefs::Ticket) < 1) _exit(NoTicketsLeft);
  LevelManager& lm = driver->game().levelManager();
  lm.LoadLevelSelection();
  if (!driver->runUntil([&] {
        return lm.loadingState() == LoadingState::StairsLoaded && lm.fadesRunning() == 0;
      }))
    _exit(Broken);
  driver->tick(0.2);
  if (!driver->tap("#ThreeLetterButton")) _exit(Broken);
  driver->tick(0.5);
  PlayStep::SetCommitHook([killAtCommit](int n) {
    static int firstCommit = -1;
    if (firstCommit < 0) firstCommit = n;
    if (killAtCommit > 0 && n - firstCommit + 1 == killAtCommit) _exit(KilledAtCommit);
  });
  if (!driver->tap("#ThreeLetterEnter")) _exit(Broken);
  for (int frame = 1; frame <= 600; ++frame) {
    if (frame == killAtFrame) _exit(KilledAtFrame);
    driver->frames(1);
    if (lm.board(PuzzleType::ThreeLetter) != nullptr) {
      NoteStart(dir);
      _exit(Entered);
    }
  }
  std::fprintf(stderr, "the machine never started\n");
  _exit(Broken);
}

TEST(ThreeLettersKillTest, AnEntryKilledAtItsCommitsAndFadeSpendsATicketOnlyForAGame) {
  engine::test_support::TempDir temp;
  const std::filesystem::path dir = temp.path() / "data";
  std::filesystem::create_directories(dir);
  engine::SeededRandom random(20261225);
  int kills = 0, lives = 0, entries = 0;
  while (kills < kKills) {
    ASSERT_LT(++lives, kKills * 4) << "too few kills landed";
    const bool atCommit = random.range(0, 3) == 0;
    const int commit = atCommit ? random.range(1, 4) : 0;
    const int frame = atCommit ? 0 : random.range(1, 70);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) Live(dir, commit, frame);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "a life ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    ASSERT_NE(code, Broken) << "life " << lives << " (see its line above)";
    if (code == KilledAtCommit || code == KilledAtFrame) ++kills;
    if (code == Entered) ++entries;
    if (code == NoTicketsLeft) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
    }
  }
  EXPECT_GT(entries, 0) << "no entry reached its machine";
}

}  // namespace
}  // namespace kalvor
