/*
 * Holds the constant table of mini-game kinds and the two lookups over it. MiniGameKindOf uses the
 * numeric value of a type as the row index, and AllMiniGameKinds gives a view of the same rows
 * without the first one. A compile-time check keeps the row order and the enum values in step,
 * which is why no lookup has to search. Both functions hand out the static rows themselves, not
 * copies, so the results stay valid for the whole run and nothing can change them.
 */
#include "game/core/mini_game_kinds.h"

#include "game/core/tags_and_prefs.h"

namespace kalvor {

namespace {

// clang-format off
constexpr std::string_view kInviteVocabPass = "حروف ستون‌ها را بچرخانید، واژه‌ها را بسازید و ستاره بگیرید!";
constexpr std::string_view kInviteWakpad = "پیش از تمام شدن زمان، واژه‌ها را روی صفحهٔ چرخان پیدا کنید!";
constexpr std::string_view kInviteSudoku = "جدول حروف را کامل کنید تا هر سطر و ستون واژه‌ای درست شود!";
constexpr std::string_view kInviteThreeLetter = "دستگاه سه‌حرفی آماده است؛ واژه‌ها را شکار کنید و جایزه ببرید!";
// Two rows use this text, the VocabDoor row and the None row, so an edit here changes both.
constexpr std::string_view kInviteDoor = "درب باز است! واژه‌ها را در دسته‌های درست بچینید و به پلهٔ بعد بروید.";
// clang-format on

// The Wakpad holds the collection popup a while: its board plays its end first.
constexpr double kWakpadReturnWait = 3.0;

// One row per PuzzleType, in the enum's order (the row's index is the type).
// A row names only what differs from the defaults of MiniGameKind.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr std::array<MiniGameKind, 6> kKinds{{
    {
        .type = PuzzleType::None,
        .sourceLabel = "None",
        .title = "معما",
        .logo = "Logo_VocabDoor",
        .invitation = kInviteDoor,
        .isDoor = true,
        .victoryRoute = VictoryRoute::CollectionThenMap,
    },
    {
        .type = PuzzleType::Suduko,
        .sourceLabel = "Suduko",
        .title = "سودوکوی حروف",
        .layerName = "Sudoku",
        .loaded = LoadedMiniGame::Sudoku,
        .logo = "Logo_Sudoku",
        .invitation = kInviteSudoku,
        .machineArt = {"Machine_Sudoku", "Machine_Sudoku", "Machine_Sudoku"},
        .starScale = 5,
        .victoryRoute = VictoryRoute::CollectionThenMap,
        .reward = {.rule = RewardRule::Chest, .chest = TagsAndPrefs::LegendaryChest},
    },
    {
        .type = PuzzleType::Wakpad,
        .sourceLabel = "Wakpad",
        .title = "واک‌پد",
        .layerName = "Wakpad",
        .loaded = LoadedMiniGame::Wakpad,
        .loadingOverlay = true,
        .logo = "Logo_Wakpad",
        .invitation = kInviteWakpad,
        .machineArt = {"Machine_Wakpad_Bronze", "Machine_Wakpad_Violet", "Machine_Wakpad_Golden"},
        .starScale = 3,
        .victoryRoute = VictoryRoute::CollectionThenMap,
        .returnWaitSeconds = kWakpadReturnWait,
        .reward = {.rule = RewardRule::CoinsAndChestForNewStars,
                   .coinsPerCount = {3, 3, 3},
                   .chest = TagsAndPrefs::GoldenChest},
    },
    {
        .type = PuzzleType::ThreeLetter,
        .sourceLabel = "ThreeLetter",
        .title = "ماشین سه‌حرفی",
        .layerName = "ThreeLetter",
        .loaded = LoadedMiniGame::ThreeLetter,
        .logo = "Logo_ThreeLetter",
        .invitation = kInviteThreeLetter,
        .machineArt = {"Machine_ThreeLetter", "Machine_ThreeLetter", "Machine_ThreeLetter"},
        .touch = TouchMode::AsBefore,
        .victoryRoute = VictoryRoute::CollectionThenStairs,
    },
    {
        .type = PuzzleType::VocabDoor,
        .sourceLabel = "VocabDoor",
        .title = "در واژه‌ها",
        .layerName = "VocabDoor",
        .loaded = LoadedMiniGame::VocabDoor,
        .loadingOverlay = true,
        .logo = "Logo_VocabDoor",
        .invitation = kInviteDoor,
        .machineArt = {"Machine_VocabDoor_Wooden", "Machine_VocabDoor_Golden",
                       "Machine_VocabDoor_Golden"},
        .starScale = 1,
        .isDoor = true,
        .victoryRoute = VictoryRoute::Stairs,
        .reward = {.rule = RewardRule::FixedCoins, .coins = 250},
    },
    {
        .type = PuzzleType::VocabPass,
        .sourceLabel = "VocabPass",
        .title = "گذر واژه",
        .layerName = "VocabPass",
        .loaded = LoadedMiniGame::VocabPass,
        .loadingOverlay = true,
        .logo = "Logo_VocabPass",
        .invitation = kInviteVocabPass,
        .machineArt = {"Machine_VocabPass_Bronze", "Machine_VocabPass_Violet",
                       "Machine_VocabPass_Golden"},
        .touch = TouchMode::Multi,
        .starScale = 1,
        .countsForDoor = true,
        .victoryRoute = VictoryRoute::Map,
        .reward = {.rule = RewardRule::CoinsPerCount, .coinsPerCount = {4, 8, 15}},
    },
}};
#pragma GCC diagnostic pop

// Compares the type written in each row with the row's position. If the Suduko and Wakpad rows
// were swapped, index 1 would hold the type of value 2 and the result would be false.
constexpr bool rowsInTypeOrder() {
  // A forgotten row is caught too: the array keeps its six slots, the last one is filled with
  // defaults, and its type None (0) does not equal 5. A new enumerator needs both its row and a
  // larger array size.
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (static_cast<std::size_t>(kKinds[i].type) != i) return false;
  return true;
}
static_assert(rowsInTypeOrder(), "the kinds table is indexed by PuzzleType");

}  // namespace

// The row comes back by reference for any input, so callers need no null check. A value without a
// row gets row 0, whose type is None; that row has isDoor set, so test the type rather than isDoor
// to recognise it.
const MiniGameKind& MiniGameKindOf(PuzzleType type) {
  // The unsigned cast turns a negative value into a huge one, so the single upper-bound test below
  // covers both ends: 5 gives the VocabPass row, while 6 or -1 gives row 0.
  const auto i = static_cast<std::size_t>(type);
  return i < kKinds.size() ? kKinds[i] : kKinds[0];
}

// The view starts at the Suduko row and holds five rows. Position i therefore carries type i + 1,
// so do not index this span by PuzzleType; use MiniGameKindOf for that.
std::span<const MiniGameKind> AllMiniGameKinds() {
  // Dropping one element removes None only because the table check keeps None in row 0.
  return std::span<const MiniGameKind>(kKinds).subspan(1);
}

}  // namespace kalvor
