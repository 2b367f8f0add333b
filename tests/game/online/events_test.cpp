// Events and leaderboards against the real game server: the badges and the
// weekly countdown, the rank rewards, one request per board within the
// cool-down, the own row, and a failed request.

#include <gtest/gtest.h>

#include "engine/persian_calendar.h"
#include "engine/persian_digits.h"
#include "game/online/countdown_text.h"
#include "game/online/ui_leader_board.h"
#include "online_fixture.h"

namespace kalvor {
namespace {

using test_support::OnlineGameTest;

std::int64_t At(const char* date, const char* time) {
  auto t = engine::persianDateTimeFromTexts(date, time);
  EXPECT_TRUE(t) << date;
  if (!t) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
}

TEST(EventCountdownText, DaysThenTheClockThenOver) {
  struct Case {
    std::int64_t seconds;
    std::string shown;
  } cases[] = {{86400 + 13 * 3600 + 59 * 60 + 58, engine::persianNumber(1) + " روز "},
               {13 * 3600 + 59 * 60 + 58, engine::toPersianDigits("58:59:13")},
               {3725, engine::toPersianDigits("5:2:1")},
               {180, engine::toPersianDigits("00:3:00")},
               {0, "تمام شد"},
               {-4, "تمام شد"}};
  for (const Case& c : cases) EXPECT_EQ(EventCountdownText(c.seconds), c.shown) << c.seconds;
}

struct EventsTest : OnlineGameTest {
  UI_LeaderBoard& board() { return driver->game().leaderBoard(); }
  // A main and a weekly event running on the server's day (1405/01/01).
  void createEvents() {
    admin({"create-event", "--name", "stars", "--local-name", "جدول ستاره‌ها",
           "--kind", "main", "--asset", "6946", "--from", "1405/01/01", "--to", "1405/01/28",
           "--reward", "1-1:15:1"});
    admin({"create-event", "--name", "weekly", "--local-name", "مسابقه هفتگی", "--kind", "weekly",
           "--asset", "5031", "--from", "1405/01/01", "--to", "1405/01/02", "--reward",
           "1-3:6948:5", "--reward", "4-10:13:1"});
  }
  void loadEvents() {
    sm().GetEventInformation();
    ASSERT_TRUE(driver->runUntil([&] { return board().eventsRewards.size() == 2; }));
  }
};

TEST_F(EventsTest, TheWeeklyButtonCountsDownFromTheServersDate) {
  // The two worked examples: to the next day, and to the same day.
  struct Case {
    const char* to;
    std::string first;
  } cases[] = {{"1402/07/16", engine::persianNumber(1) + " روز "},
               {"1402/07/15", engine::toPersianDigits("58:59:13")}};
  for (const Case& c : cases) {
    auto& button = *board().weeklyEventButton;
    button.SetButton(At("1402/07/15", "10:00:00"), At(c.to, ""), 0, 0, 9, 2, 5031);
    EXPECT_EQ(button.timerText(), c.first) << c.to;
  }
  // A countdown reaching zero shows it is over and stops.
  auto& button = *board().weeklyEventButton;
  button.SetButton(100, 103, 0, 0, 9, 2, 5031);
  EXPECT_EQ(button.timerText(), engine::toPersianDigits("2:00:00"));
  driver->tick(2.1);
  EXPECT_EQ(button.timerText(), "تمام شد");
  driver->tick(2);
  EXPECT_EQ(button.timerText(), "تمام شد");
  EXPECT_EQ(button._endTime, 0);
}

TEST_F(EventsTest, ActiveEventsSetTheBadgesAndKeepTheRankRewards) {
  createEvents();
  loadEvents();
  EXPECT_NE(board().mainEventButton->eventID, 0);
  EXPECT_EQ(board().mainEventButton->eventType, 1);
  EXPECT_EQ(board().weeklyEventButton->eventType, 2);
  EXPECT_EQ(board().weeklyEventButton->assetID, 5031);
  // 1405/01/01 15:30:00 (Tehran) to the end of 1405/01/02, less the first
  // tick (and one a second while the rewards came).
  EXPECT_NEAR(board().weeklyEventButton->_endTime, 86400 + 8 * 3600 + 29 * 60 + 59, 2);
  EXPECT_EQ(board().weeklyEventButton->timerText(), engine::persianNumber(1) + " روز ");
  EXPECT_EQ(board().eventsRewards.at(board().weeklyEventButton->eventID).size(), 2u);
}

TEST_F(EventsTest, TheWeeklyBoardIsAskedOncePerCooldownAndItsRewardsSitOnItsRows) {
  createEvents();
  loadEvents();
  auto& weekly = *board().weeklyEventButton;
  weekly.OnClicked();
  EXPECT_TRUE(board().waiting()) << "the board is on its way";
  ASSERT_TRUE(driver->runUntil([&] { return !board().rows().empty(); }));
  EXPECT_FALSE(board().waiting());
  EXPECT_EQ(board().title(), "مسابقه هفتگی");
  auto rows = board().rows();
  ASSERT_EQ(rows.size(), 1u);  // the player alone
  EXPECT_TRUE(rows[0].own);
  // Ranks 1 to 3 rewarded, one row shown: the reward is on that row only.
  EXPECT_EQ(rows[0].rewardItemId, 6948);
  EXPECT_EQ(rows[0].rewardItemAmount, 5);
  board().OnInfoClicked(0);
  ASSERT_EQ(board().infoEntries().size(), 1u);
  EXPECT_EQ(board().infoEntries()[0], engine::toPersianDigits("100%\n5"));
  board().CloseLeaderBoard();
  EXPECT_TRUE(board().infoEntries().empty());

  weekly.OnClicked();  // within the cool-down: the held board, no request
  EXPECT_EQ(board().rows().size(), 1u);
  driver->tick(1);
  EXPECT_EQ(served("get_weekly_leader_board"), 1);
  board().CloseLeaderBoard();
  driver->tick(30);
  weekly.OnClicked();
  ASSERT_TRUE(driver->runUntil([&] { return served("get_weekly_leader_board") == 2; }));
}

TEST_F(EventsTest, TheOwnRowIsGreenAndANamelessOneTellsTheServerTheName) {
  createEvents();
  loadEvents();
  inventory().profileData.response.name = "";
  board().mainEventButton->OnClicked();
  ASSERT_TRUE(driver->runUntil([&] { return !board().rows().empty(); }));
  EXPECT_EQ(board().title(), "جدول ستاره‌ها");
  const auto rows = board().rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].own);
  EXPECT_EQ(rows[0].name, UI_LeaderBoard::kNotRegistered);
  EXPECT_EQ(rows[0].rank, engine::persianNumber(1));
  ASSERT_TRUE(driver->runUntil([&] { return served("upd_user") == 1; }));
}

TEST_F(EventsTest, TheBoardScrollsByDragDownToTheOwnRowAfterTheOthers) {
  createEvents();
  // Fourteen players ahead of this one on the star board.
  for (int k = 0; k < 14; ++k) {
    const auto made = createUser("pw" + std::to_string(k), "بازیکن " + std::to_string(k + 1));
    ASSERT_TRUE(made) << made.error;
    admin({"grant", "--user", std::to_string(made->response.user_id), "--asset", "6946", "--qty",
           std::to_string(500 - 10 * k)});
  }
  grant(6946, 5);
  loadEvents();
  board().mainEventButton->OnClicked();
  ASSERT_TRUE(driver->runUntil([&] { return board().rows().size() == 15; }));
  driver->tick(1);  // the panel has popped in
  const auto rows = board().rows();
  EXPECT_TRUE(rows.back().own);
  EXPECT_EQ(rows.back().rank, engine::persianNumber(15));
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) EXPECT_FALSE(rows[k].own) << k;

  auto row = [&](int n) { return driver->find("#LeaderBoardRow_" + std::to_string(n)); };
  auto onView = [&](int n) { return row(n) && row(n)->activeInHierarchy(); };
  // Nine rows on view, the player's own one below them.
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(onView(n)) << n;
  for (int n = 10; n <= 15; ++n) EXPECT_FALSE(onView(n)) << n;
  const float lastPlace = row(9)->canvasRect().center().y;

  // A drag up from the ninth row to the first: the rows follow, and stop
  // with the own row in the last place.
  ASSERT_TRUE(driver->drag("#LeaderBoardRow_9", "#LeaderBoardRow_1"));
  driver->frames(2);
  EXPECT_FLOAT_EQ(board().scrollOffset(), 6 * 118.0f);
  EXPECT_TRUE(onView(15));
  EXPECT_FLOAT_EQ(row(15)->alpha(), 1.0f);
  EXPECT_NEAR(row(15)->canvasRect().center().y, lastPlace, 0.5f);
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(onView(n)) << n;
  for (int n = 7; n <= 15; ++n) EXPECT_TRUE(onView(n)) << n;
  // A tap on a row is no drag: nothing moves.
  ASSERT_TRUE(driver->tap("#LeaderBoardRow_12"));
  EXPECT_FLOAT_EQ(board().scrollOffset(), 6 * 118.0f);

  // And back down to the top, which stops at the first row.
  ASSERT_TRUE(driver->drag("#LeaderBoardRow_7", "#LeaderBoardRow_15"));
  driver->frames(2);
  EXPECT_FLOAT_EQ(board().scrollOffset(), 0.0f);
  EXPECT_TRUE(onView(1));
  EXPECT_FALSE(onView(15));

  // Opened again, the board starts from its top.
  ASSERT_TRUE(driver->drag("#LeaderBoardRow_9", "#LeaderBoardRow_5"));
  EXPECT_GT(board().scrollOffset(), 0.0f);
  board().CloseLeaderBoard();
  board().mainEventButton->OnClicked();  // within the cool-down: the held board
  ASSERT_EQ(board().rows().size(), 15u);
  EXPECT_FLOAT_EQ(board().scrollOffset(), 0.0f);
  EXPECT_TRUE(onView(1));
}

TEST_F(EventsTest, FailedRequestsSayWhatFailed) {
  createEvents();
  loadEvents();
  gameServer.stop();
  sm().GetEventInformation();
  ASSERT_TRUE(waitLogged("Error box =>  لیست ایونت ها دریافت نشد"));
  board().weeklyEventButton->OnClicked();
  ASSERT_TRUE(waitLogged("Error box => Cant get weekly leaderboard right now"));
  EXPECT_TRUE(board().open());
  EXPECT_FALSE(board().waiting());
  EXPECT_TRUE(board().rows().empty());
  // The buttons keep the events they had.
  EXPECT_NE(board().weeklyEventButton->eventID, 0);
}

}  // namespace
}  // namespace kalvor
