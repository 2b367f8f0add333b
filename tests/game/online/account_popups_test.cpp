// The four account popups over a running game, driven through the input
// queue as a player would: panels, their closing rules, what is stored, the
// loading overlay and the popup layer's order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene_driver.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_name_popup.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/profile_popup.h"
#include "game/records/player_inventory.h"
#include "game/shell/layer_order.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

using FirstPanel = FirstEntryPopup::Panel;
using ProfilePanel = ProfilePopup::Panel;

// A stored account: the start-up takes the login road, not the first entry.
constexpr std::string_view kStoredProfile =
    R"({"response":{"user_id":4321,"username":"u4321","ref_code":"KAL77","name":"سارا"}})";

class AccountPopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services.prefs.setString(TagsAndPrefs::TutorialProgressData,
                             R"({"is_complete":1,"tutorial_level":15,"tutorial_step":0})");
    services.prefs.setString(TagsAndPrefs::profileData, kStoredProfile);
    GameOptions options = GameDriver::quickOptions();
    options.offline = true;
    driver = std::make_unique<GameDriver>(services, options);
    ASSERT_TRUE(driver->reachMainMenu());
    input = std::make_unique<engine::SceneDriver>(driver->scene());
  }

  ShellContext context() {
    return {driver->scene(), driver->game().loop(), driver->game().services()};
  }
  PopupManager& popups() { return driver->game().popupManager(); }
  BackKeys& backKeys() { return driver->game().backKeys(); }
  LoadingAndErrorPopups& loading() { return driver->game().loadingAndErrorPopups(); }
  ProfileData::Response& profile() { return PlayerInventory::refrence->profileData.response; }
  int layerOrder() { return popups().layer().sortingOrder(); }

  // The one visible node of that name on the popup layer (the game may hold
  // hidden popups of its own with the same names).
  engine::Node* visible(std::string_view name) {
    std::vector<engine::Node*> found;
    popups().layer().root().forEachDescendant([&](engine::Node& n) {
      if (n.name() == name && n.activeInHierarchy()) found.push_back(&n);
    });
    return found.size() == 1 ? found.front() : nullptr;
  }
  // A finger on the node's centre: it reaches whatever is on top there.
  void tap(std::string_view name) {
    engine::Node* node = visible(name);
    ASSERT_NE(node, nullptr) << name << " is not on screen";
    input->tap(*node);
    while (input->beforeFrame()) driver->game().step(1.0 / 60);
    driver->game().step(1.0 / 60);
  }
  // The pop-in and pop-out have run their course.
  void settle() { driver->tick(1.0); }

  TestServices services;
  std::unique_ptr<GameDriver> driver;
  std::unique_ptr<engine::SceneDriver> input;
};

// ---- first entry

struct FirstEntryLog {
  int referral = 0;
  std::vector<std::string> emails;
  std::vector<std::pair<std::string, std::string>> codes;
  int quit = 0;
  FirstEntryPopup::Actions actions() {
    return {[this] { ++referral; }, [this](const std::string& e) { emails.push_back(e); },
            [this](const std::string& e, const std::string& c) { codes.emplace_back(e, c); },
            [this] { ++quit; }};
  }
};

TEST_F(AccountPopupsTest, FirstEntryOpensOnTheNewGamePanelAndHoldsTheBackKey) {
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), backKeys(), log.actions());
  EXPECT_FALSE(popup.shown());
  popup.Show();
  settle();
  ASSERT_EQ(popup.openPanel(), FirstPanel::NewGame);
  EXPECT_TRUE(popups().IsAnyPopupActive());
  ASSERT_NE(visible("FirstEntryNewGamePanel"), nullptr);
  // No account yet: back neither closes it nor reaches the exit popup below.
  driver->back();
  settle();
  EXPECT_EQ(popup.openPanel(), FirstPanel::NewGame);
  EXPECT_EQ(visible("ExitGamePopup"), nullptr);

  tap("FirstEntryNewGame");
  settle();
  EXPECT_EQ(log.referral, 1);
  EXPECT_FALSE(popup.shown());
  EXPECT_EQ(visible("FirstEntryNewGamePanel"), nullptr);
}

// Each panel's close control, and the back key, lead where the player expects.
TEST_F(AccountPopupsTest, FirstEntryPanelsCloseToTheirNextPanel) {
  struct Case {
    FirstPanel panel;
    const char* control;
    FirstPanel next;
  };
  const Case cases[] = {
      {FirstPanel::Recovery, "RecoveryEmailClose", FirstPanel::NewGame},
      {FirstPanel::EmailNotFound, "EmailNotFoundClose", FirstPanel::Recovery},
      {FirstPanel::EnterCode, "RecoveryCodeClose", FirstPanel::Recovery},
      {FirstPanel::ServerError, "ServerErrorClose", FirstPanel::NewGame},
      {FirstPanel::ConfirmCodeError, "CodeErrorClose", FirstPanel::EnterCode},
  };
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), backKeys(), log.actions());
  for (const Case& c : cases) {
    for (bool byBack : {false, true}) {
      SCOPED_TRACE(std::string(c.control) + (byBack ? " (back key)" : ""));
      popup.ShowPanel(c.panel);
      settle();
      if (byBack)
        driver->back();
      else
        tap(c.control);
      settle();
      EXPECT_EQ(popup.openPanel(), c.next);
      // One panel on screen at a time.
      int open = 0;
      for (const char* name :
           {"FirstEntryNewGamePanel", "FirstEntryRecoveryPanel", "FirstEntryEmailNotFoundPanel",
            "FirstEntryEnterCodePanel", "FirstEntryServerErrorPanel", "FirstEntryCodeErrorPanel",
            "FirstEntryCompletePanel"})
        open += visible(name) != nullptr;
      EXPECT_EQ(open, 1);
    }
  }
  EXPECT_EQ(log.quit, 0);
}

TEST_F(AccountPopupsTest, FirstEntryRecoveryButtonAndCompletePanelQuit) {
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), backKeys(), log.actions());
  popup.Show();
  settle();
  tap("FirstEntryRecoveryButton");
  settle();
  EXPECT_EQ(popup.openPanel(), FirstPanel::Recovery);
  popup.ShowPanel(FirstPanel::RecoveryComplete);
  settle();
  tap("RecoveryCompleteClose");
  settle();
  EXPECT_EQ(log.quit, 1);
  EXPECT_FALSE(popup.shown());
}

// ---- referral

TEST_F(AccountPopupsTest, ReferralSkipStoresNoCodeRaisesTheOverlayAndAsks) {
  std::vector<bool> asked;
  EnterReferralPopup popup(context(), popups(), backKeys(), {[&](bool c) { asked.push_back(c); }});
  profile().agent_ref_code = "OLD";
  popup.Show();
  settle();
  EXPECT_TRUE(popup.shown());
  tap("ReferralSkip");
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_EQ(profile().agent_ref_code, "");
  EXPECT_NE(services.prefs.getString(TagsAndPrefs::profileData).find("\"agent_ref_code\":\"\""),
            std::string::npos);
  EXPECT_TRUE(loading().loadingShown());
  settle();
  EXPECT_FALSE(popup.shown());
}

// The overlay stays up after a failed creation; the error box and the input
// box it leads back to sit over it and take the taps.
TEST_F(AccountPopupsTest, ReferralErrorBoxWorksOverTheOverlay) {
  std::vector<bool> asked;
  EnterReferralPopup popup(context(), popups(), backKeys(), {[&](bool c) { asked.push_back(c); }});
  popup.Show();
  settle();
  tap("ReferralSkip");
  settle();
  popup.ShowErrorBox();
  settle();
  EXPECT_TRUE(loading().loadingShown());
  EXPECT_TRUE(popup.errorBoxShown());
  tap("ReferralErrorClose");
  settle();
  EXPECT_FALSE(popup.errorBoxShown());
  EXPECT_TRUE(popup.shown());
  tap("ReferralSkip");
  EXPECT_EQ(asked, (std::vector<bool>{false, false}));
}

// ---- profile

TEST_F(AccountPopupsTest, ProfileShowsTheUserIdRaisedAndItsCloseLowers) {
  ProfilePopup popup(context(), popups(), backKeys(), {[] {}});
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  popup.Show();
  settle();
  EXPECT_EQ(popup.openPanel(), ProfilePanel::SaveAccount);
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopupsRaised));
  engine::Node* id = visible("ProfileUserId");
  ASSERT_NE(id, nullptr);
  ASSERT_NE(id->text(), nullptr);
  EXPECT_EQ(id->text()->text, "شناسه کاربری : 4321");
  tap("ProfileClose");
  settle();
  EXPECT_FALSE(popup.shown());
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  EXPECT_FALSE(popups().IsAnyPopupActive());
}

TEST_F(AccountPopupsTest, ProfileEmailErrorRaisesAndLeadsBackToTheSavePanel) {
  ProfilePopup popup(context(), popups(), backKeys(), {[] {}});
  popup.ShowPanel(ProfilePanel::EmailValidationError);
  settle();
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopupsRaised));
  tap("ProfileEmailErrorClose");
  settle();
  EXPECT_EQ(popup.openPanel(), ProfilePanel::SaveAccount);
}

// ---- name

TEST_F(AccountPopupsTest, NamePopupShowsAndHides) {
  int updates = 0;
  EnterNamePopup popup(context(), popups(), backKeys(), {[&] { ++updates; }});
  popup.Show();
  settle();
  EXPECT_TRUE(popup.shown());
  ASSERT_NE(visible("NameBox"), nullptr);
  driver->back();  // the tutorial waits for a name
  settle();
  EXPECT_TRUE(popup.shown());
  popup.Hide();
  settle();
  EXPECT_FALSE(popup.shown());
  EXPECT_EQ(visible("NamePanel"), nullptr);
  EXPECT_EQ(updates, 0);
}

}  // namespace
}  // namespace kalvor
