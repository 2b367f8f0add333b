// The four account popups over a running game, driven through the input
// queue as a player would: panels, their closing rules, what is stored, the
// loading overlay and the popup layer's order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop/loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_driver.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/account_panels.h"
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
    services.storePastTheIntro();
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
  // Taps the box (it takes the focus) and types; Enter when asked.
  void type(std::string_view name, std::string text, bool enter = false) {
    engine::Node* node = visible(name);
    ASSERT_NE(node, nullptr) << name << " is not on screen";
    input->type(*node, std::move(text));
    if (enter) input->submit();
    while (input->beforeFrame()) driver->game().step(1.0 / 60);
    driver->game().step(1.0 / 60);
  }
  std::string stored() { return services.prefs.getString(TagsAndPrefs::profileData); }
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

// What a typed value keeps: no blanks around it, no invisible direction
// marks anywhere, every Persian letter and its zero-width non-joiner.
TEST(AccountValuesTest, TrimmingDropsBlanksAndDirectionMarksOnly) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"  sara@kalvor.test \t", "sara@kalvor.test"},
      {"\u200Fsara@kalvor.test\u200E", "sara@kalvor.test"},
      {" \u202B1234\u202C ", "1234"},
      {"\u2067۱۲۳۴\u2069", "۱۲۳۴"},
      {"علی\u200Cرضا", "علی\u200Cرضا"},
      {"مریم  جان", "مریم  جان"},
      {" \u200F ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(account::Trimmed(c.typed), c.kept) << c.typed;
  }
  // A Persian keyboard's digits in a code or an e-mail; the Arabic yeh and
  // kaf in a name.
  EXPECT_EQ(account::AsciiDigits("۱۲۳۴٥٦٧٨"), "12345678");
  EXPECT_EQ(account::AsciiDigits("sara۹۰@kalvor.test"), "sara90@kalvor.test");
  EXPECT_EQ(account::PersianLetters("علي كوچك"), "علی کوچک");
  EXPECT_EQ(account::LetterCount("علی\u200Cرضا"), 7);
  EXPECT_FALSE(account::LongEnough(" \u200Fab\u200E "));
  EXPECT_TRUE(account::LongEnough("abc"));
}

TEST_F(AccountPopupsTest, FirstEntryOpensOnTheNewGamePanelAndHoldsTheBackKey) {
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), log.actions());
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
  FirstEntryPopup popup(context(), popups(), log.actions());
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
  FirstEntryPopup popup(context(), popups(), log.actions());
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
  EnterReferralPopup popup(context(), popups(), {[&](bool c) { asked.push_back(c); }});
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
  EnterReferralPopup popup(context(), popups(), {[&](bool c) { asked.push_back(c); }});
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
  // The back key closes the error box like its control.
  popup.ShowErrorBox();
  settle();
  driver->back();
  settle();
  EXPECT_TRUE(popup.shown());
  EXPECT_FALSE(popup.errorBoxShown());
}

// ---- profile

TEST_F(AccountPopupsTest, ProfileShowsTheUserIdRaisedAndItsCloseLowers) {
  ProfilePopup popup(context(), popups(), {[](std::string) {}, {}});
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  popup.Show();
  settle();
  EXPECT_EQ(popup.openPanel(), ProfilePanel::SaveAccount);
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopupsRaised));
  engine::Node* id = visible("ProfileUserId");
  ASSERT_NE(id, nullptr);
  ASSERT_NE(id->text(), nullptr);
  EXPECT_EQ(id->text()->text, "شناسه کاربری : ۴۳۲۱");
  tap("ProfileClose");
  settle();
  EXPECT_FALSE(popup.shown());
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  EXPECT_FALSE(popups().IsAnyPopupActive());
}

TEST_F(AccountPopupsTest, ProfileEmailErrorRaisesAndLeadsBackToTheSavePanel) {
  ProfilePopup popup(context(), popups(), {[](std::string) {}, {}});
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
  EnterNamePopup popup(context(), popups(), {[&] { ++updates; }});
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

// ---- typed values

// Two letters or fewer (after the blanks around them) do nothing; three are
// taken, letters counted as the player sees them, not as bytes.
struct Typed {
  const char* text;
  bool taken;
  const char* stored;
};
const Typed kTyped[] = {
    {"ab", false, ""},    {"abc", true, "abc"},  {"سل", false, ""},  // four bytes, two letters
    {"سلم", true, "سلم"}, {"  ab  ", false, ""}, {" ab c ", true, "ab c"}, {"", false, ""},
};

TEST_F(AccountPopupsTest, ReferralCodeLengthDecides) {
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(std::string("\"") + t.text + "\"");
    std::vector<bool> asked;
    auto popup = std::make_unique<EnterReferralPopup>(
        context(), popups(), EnterReferralPopup::Actions{[&](bool c) { asked.push_back(c); }});
    profile().agent_ref_code = "";
    popup->Show();
    settle();
    type("ReferralCodeBox", t.text);
    tap("ReferralConfirm");
    settle();
    EXPECT_EQ(popup->shown(), !t.taken);
    EXPECT_EQ(asked, t.taken ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(profile().agent_ref_code.value_or(""), t.stored);
    EXPECT_EQ(loading().loadingShown(), t.taken);
    if (t.taken) {
      EXPECT_NE(stored().find(std::string("\"agent_ref_code\":\"") + t.stored + "\""),
                std::string::npos);
    }
    loading().CloseLoadingScreen();
    popup->Hide();
    popup.reset();
    settle();
  }
}

TEST_F(AccountPopupsTest, NameLengthDecidesAndTheNameIsLogged) {
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(std::string("\"") + t.text + "\"");
    int updates = 0;
    auto popup = std::make_unique<EnterNamePopup>(context(), popups(),
                                                  EnterNamePopup::Actions{[&] { ++updates; }});
    profile().name = "";
    popup->Show();
    settle();
    engine::log::Capture log;
    type("NameBox", t.text, /*enter=*/true);
    settle();
    EXPECT_EQ(popup->shown(), !t.taken);
    EXPECT_EQ(updates, t.taken ? 1 : 0);
    EXPECT_EQ(profile().name.value_or(""), t.stored);
    EXPECT_EQ(log.contains(std::string("To : ") + t.stored), t.taken);
    if (t.taken) {
      EXPECT_NE(stored().find(std::string("\"name\":\"") + t.stored + "\""), std::string::npos);
    }
    popup->Hide();
    popup.reset();
    settle();
  }
}

TEST_F(AccountPopupsTest, ProfileEmailLengthDecides) {
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(std::string("\"") + t.text + "\"");
    int updates = 0;
    std::string sent;
    auto popup = std::make_unique<ProfilePopup>(context(), popups(),
                                                ProfilePopup::Actions{[&](std::string email) {
                                                                        ++updates;
                                                                        sent = std::move(email);
                                                                      },
                                                                      {}});
    profile().email = "";
    popup->Show();
    settle();
    type("ProfileEmailBox", t.text);
    tap("ProfileConfirm");
    settle();
    EXPECT_EQ(popup->shown(), !t.taken);
    EXPECT_EQ(updates, t.taken ? 1 : 0);
    EXPECT_EQ(sent, t.stored);
    // Kept only once the server accepts it (the service does that).
    EXPECT_EQ(profile().email.value_or(""), "");
    // The save leaves the overlay up until the answer.
    EXPECT_EQ(loading().loadingShown(), t.taken);
    popup->Hide();
    EXPECT_FALSE(loading().loadingShown());
    popup.reset();
    settle();
  }
}

TEST_F(AccountPopupsTest, TheProfileOffersTheNameInAClosableNamePopup) {
  EnterNamePopup name(context(), popups(), {[] {}});
  ProfilePopup popup(context(), popups(), {[](std::string) {}, [&] { name.Show(true); }});
  popup.Show();
  settle();
  tap("ProfileNameButton");
  settle();
  EXPECT_FALSE(popup.shown());
  ASSERT_TRUE(name.shown());
  // Opened by the player, it can be closed without a name: its button or the back key.
  tap("NameClose");
  settle();
  EXPECT_FALSE(name.shown());
  EXPECT_FALSE(popups().IsAnyPopupActive());
  name.Show(true);
  settle();
  driver->back();
  settle();
  EXPECT_FALSE(name.shown());
  // The tutorial's asks for the name: no close, the back key does nothing.
  name.Show();
  settle();
  EXPECT_EQ(visible("NameClose"), nullptr);
  driver->back();
  settle();
  EXPECT_TRUE(name.shown());
}

TEST_F(AccountPopupsTest, NamePopupOffersTheNameAlreadyGiven) {
  EnterNamePopup popup(context(), popups(), {[] {}});
  popup.Show();
  settle();
  type("NameBox", "ی", /*enter=*/true);  // appended to "سارا"
  settle();
  EXPECT_EQ(profile().name, "سارای");
}

// ---- answers to the e-mail save, each over the overlay the save left up

TEST_F(AccountPopupsTest, ProfileAnswersOverTheOverlayAndWhatTheirCloseLeaves) {
  struct Case {
    ProfilePanel answer;
    const char* control;
    bool overlayAfter;
    std::optional<ProfilePanel> panelAfter;
    LayerOrder orderAfter;
  };
  const Case cases[] = {
      {ProfilePanel::SaveComplete, "ProfileSaveCompleteClose", false, std::nullopt,
       LayerOrder::LoadingAndPopups},
      // Nothing else would ever take the overlay down.
      {ProfilePanel::SaveError, "ProfileSaveErrorClose", false, std::nullopt,
       LayerOrder::LoadingAndPopups},
      {ProfilePanel::EmailValidationError, "ProfileEmailErrorClose", true,
       ProfilePanel::SaveAccount, LayerOrder::LoadingAndPopupsRaised},
  };
  for (const Case& c : cases) {
    for (bool atOnce : {false, true}) {
      SCOPED_TRACE(std::string(c.control) + (atOnce ? " (answered at once)" : ""));
      std::unique_ptr<ProfilePopup> popup;
      std::string sent;
      popup = std::make_unique<ProfilePopup>(context(), popups(),
                                             ProfilePopup::Actions{[&](std::string email) {
                                                                     sent = std::move(email);
                                                                     if (atOnce)
                                                                       popup->ShowPanel(c.answer);
                                                                   },
                                                                   {}});
      profile().email = "";
      popup->Show();
      settle();
      type("ProfileEmailBox", "sara@example.com", /*enter=*/true);
      if (!atOnce) popup->ShowPanel(c.answer);
      settle();
      EXPECT_EQ(popup->openPanel(), c.answer);
      EXPECT_TRUE(loading().loadingShown());
      tap(c.control);  // reaches the panel, not the overlay
      settle();
      EXPECT_EQ(loading().loadingShown(), c.overlayAfter);
      EXPECT_EQ(popup->openPanel(), c.panelAfter);
      EXPECT_EQ(layerOrder(), sortingOrder(c.orderAfter));
      EXPECT_EQ(popups().IsAnyPopupActive(), c.panelAfter.has_value());
      EXPECT_EQ(sent, "sara@example.com");
      if (c.panelAfter) {
        // The address is still there to correct; the own close ends it all.
        EXPECT_EQ(visible("ProfileEmailBox")->find("Text")->text()->text, "sara@example.com");
        tap("ProfileClose");
        settle();
        EXPECT_FALSE(loading().loadingShown());
        EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
        EXPECT_FALSE(popups().IsAnyPopupActive());
      }
      popup.reset();
      settle();
    }
  }
}

// An answer to a name update (no save of this popup running) opens its panel
// and takes down no overlay it did not raise.
TEST_F(AccountPopupsTest, ProfileErrorWithoutItsSaveLeavesOthersOverlayAlone) {
  ProfilePopup popup(context(), popups(), {[](std::string) {}, {}});
  loading().ShowLoadingMessage("");
  popup.ShowPanel(ProfilePanel::SaveError);
  settle();
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  tap("ProfileSaveErrorClose");
  settle();
  EXPECT_FALSE(popup.shown());
  EXPECT_TRUE(loading().loadingShown());
}

// ---- referral failures

TEST_F(AccountPopupsTest, ReferralFailureAtOnceStillShowsAUsableErrorBox) {
  std::unique_ptr<EnterReferralPopup> popup;
  int asked = 0;
  popup = std::make_unique<EnterReferralPopup>(context(), popups(),
                                               EnterReferralPopup::Actions{[&](bool) {
                                                 if (++asked == 1) popup->ShowErrorBox();
                                               }});
  popup->Show();
  settle();
  type("ReferralCodeBox", "KAL77", /*enter=*/true);
  settle();
  EXPECT_TRUE(popup->errorBoxShown());
  EXPECT_TRUE(loading().loadingShown());
  EXPECT_EQ(profile().agent_ref_code, "KAL77");
  tap("ReferralErrorClose");  // over the overlay
  settle();
  EXPECT_TRUE(popup->shown());
  EXPECT_FALSE(popup->errorBoxShown());
  tap("ReferralConfirm");  // the code is still in the box
  EXPECT_EQ(asked, 2);
}

// With a way back (to the first entry) the input box has a close control,
// which the back key presses too; it asks for nothing and leaves no overlay.
TEST_F(AccountPopupsTest, ReferralGoesBackWhenItHasWhereTo) {
  for (bool byBack : {false, true}) {
    SCOPED_TRACE(byBack ? "back key" : "close control");
    int asked = 0, back = 0;
    EnterReferralPopup popup(context(), popups(), {[&](bool) { ++asked; }});
    popup.back = [&] { ++back; };
    popup.Show();
    settle();
    tap("ReferralSkip");
    popup.ShowErrorBox();  // a failed creation: the overlay stays up
    settle();
    tap("ReferralErrorClose");
    settle();
    ASSERT_TRUE(loading().loadingShown());
    if (byBack)
      driver->back();
    else
      tap("ReferralClose");
    settle();
    EXPECT_EQ(back, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(popup.shown());
    EXPECT_FALSE(loading().loadingShown());
  }
  // Without one there is no close control.
  EnterReferralPopup plain(context(), popups(), {[](bool) {}});
  plain.Show();
  settle();
  EXPECT_EQ(visible("ReferralClose"), nullptr);
}

TEST_F(AccountPopupsTest, ReferralAsksOnceForTapsWhileItPopsOut) {
  std::vector<bool> asked;
  EnterReferralPopup popup(context(), popups(), {[&](bool c) { asked.push_back(c); }});
  popup.Show();
  settle();
  engine::Node* skip = visible("ReferralSkip");
  ASSERT_NE(skip, nullptr);
  input->tap(*skip);
  input->tap(*skip);
  while (input->beforeFrame()) driver->game().step(1.0 / 60);
  settle();
  EXPECT_EQ(asked, std::vector<bool>{false});
}

// ---- recovery

TEST_F(AccountPopupsTest, RecoveryRemembersTheEmailAndSendsTheCodeWithIt) {
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), log.actions());
  popup.Show();
  settle();
  tap("FirstEntryRecoveryButton");
  settle();
  type("RecoveryEmailBox", " sara@example.com ");
  tap("RecoveryEmailConfirm");
  tap("RecoveryEmailConfirm");  // while it pops out: nothing more
  EXPECT_EQ(popup.userEmail, "sara@example.com");
  EXPECT_EQ(log.emails, std::vector<std::string>{"sara@example.com"});
  EXPECT_FALSE(popup.shown());
  EXPECT_TRUE(loading().loadingShown());  // the player sees the game wait
  settle();

  popup.ShowPanel(FirstPanel::EnterCode);
  settle();
  EXPECT_FALSE(loading().loadingShown());
  // The box has the focus: the keyboard's letters go there straight away.
  input->typeText("4711");
  input->submit();
  while (input->beforeFrame()) driver->game().step(1.0 / 60);
  settle();
  ASSERT_EQ(log.codes.size(), 1u);
  EXPECT_EQ(log.codes[0], std::make_pair(std::string("sara@example.com"), std::string("4711")));

  // A wrong code: back to the code, the e-mail kept.
  popup.ShowPanel(FirstPanel::ConfirmCodeError);
  settle();
  tap("CodeErrorClose");
  settle();
  EXPECT_EQ(popup.openPanel(), FirstPanel::EnterCode);
  tap("RecoveryCodeConfirm");
  ASSERT_EQ(log.codes.size(), 2u);
  EXPECT_EQ(log.codes[1].first, "sara@example.com");
}

// No length test on the recovery e-mail: the server decides.
TEST_F(AccountPopupsTest, RecoverySendsEvenAShortEmail) {
  FirstEntryLog log;
  FirstEntryPopup popup(context(), popups(), log.actions());
  popup.ShowPanel(FirstPanel::Recovery);
  settle();
  type("RecoveryEmailBox", "a", /*enter=*/true);
  EXPECT_EQ(log.emails, std::vector<std::string>{"a"});
}

// Gone while open: nothing of it stays behind, not even the dark background
// or the raised layer and overlay of a save.
TEST_F(AccountPopupsTest, APopupGoneWhileOpenLeavesNothingBehind) {
  // The game holds account popups of its own: only what these add must go.
  auto named = [this] {
    int n = 0;
    popups().layer().root().forEachDescendant([&](engine::Node& node) {
      if (node.name().rfind("FirstEntry", 0) == 0 || node.name().rfind("Profile", 0) == 0) ++n;
    });
    return n;
  };
  const int own = named();
  {
    FirstEntryLog log;
    FirstEntryPopup first(context(), popups(), log.actions());
    first.ShowPanel(FirstPanel::Recovery);
    ProfilePopup profile(context(), popups(), {[](std::string) {}, {}});
    profile.Show();
    settle();
    type("ProfileEmailBox", "sara@example.com", /*enter=*/true);
    settle();
    ASSERT_TRUE(loading().loadingShown());
  }
  settle();
  EXPECT_EQ(named(), own);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_FALSE(loading().loadingShown());
  EXPECT_EQ(layerOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  driver->back();  // reaches the main menu's own back: the exit popup
  settle();
  EXPECT_NE(visible("ExitGamePopup"), nullptr);
}

// A popup that shows nothing leaves the other popups' background alone when
// it is hidden or goes.
TEST_F(AccountPopupsTest, HidingAPopupThatShowsNothingLeavesOthersAlone) {
  popups().ShowExitGamePopup();
  settle();
  {
    FirstEntryLog log;
    FirstEntryPopup first(context(), popups(), log.actions());
    EnterReferralPopup referral(context(), popups(), {[](bool) {}});
    EnterNamePopup name(context(), popups(), {[] {}});
    ProfilePopup profile(context(), popups(), {[](std::string) {}, {}});
    first.Hide();
    referral.Hide();
    name.Hide();
    profile.Hide();
    settle();
    EXPECT_TRUE(popups().IsAnyPopupActive());
  }
  settle();
  EXPECT_TRUE(popups().IsAnyPopupActive());
  EXPECT_NE(visible("ExitGamePopup"), nullptr);
}

// The popup manager may go first at the end of a game, with the panels it holds: the popups
// then leave those alone. A touch of the freed panels is what the AddressSanitizer build
// reports; this build sees the panels and their back keys go with the manager.
TEST(AccountPopupsTeardown, ThePopupManagerMayGoFirstUnderAddressSanitizer) {
  TestServices services;
  engine::Services s = services.services();
  engine::Scene scene;
  engine::Loop loop(&scene, s.random);
  ReferencesManager registry;
  ReferencesManager* before = ReferencesManager::Reference;
  ReferencesManager::Reference = &registry;
  {
    BackKeys backKeys;
    const ShellContext context{scene, loop, s};
    auto popups = std::make_unique<PopupManager>(context, backKeys);
    FirstEntryPopup first(context, *popups, {});
    EnterReferralPopup referral(context, *popups, {});
    EnterNamePopup name(context, *popups, {});
    ProfilePopup profile(context, *popups, {});
    first.Show();
    referral.Show();
    name.Show();
    loop.runFor(1.0);
    ASSERT_NE(scene.findByName("FirstEntryNewGamePanel"), nullptr);
    EXPECT_GT(backKeys.size(), 0u);
    popups.reset();
    loop.runFor(0.1);
    EXPECT_EQ(backKeys.size(), 0u);
    EXPECT_EQ(scene.findByName("FirstEntryNewGamePanel"), nullptr);
    EXPECT_EQ(scene.layer("LoadingAndPopups"), nullptr);
  }
  ReferencesManager::Reference = before;
}

}  // namespace
}  // namespace kalvor
