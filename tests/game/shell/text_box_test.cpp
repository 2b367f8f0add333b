#include "game/shell/text_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/scene_driver.h"
#include "engine/utf8.h"
#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

class TextBoxTest : public shell_test::ShellFixture {
 protected:
  // The box's plate, its label and its caret.
  engine::Node& plate() { return box->node(); }
  const engine::TextContent& shown() { return *plate().find("Text")->text(); }
  engine::Node& caret() { return *plate().find("Caret"); }

  void tapBox() {
    driver.tap(plate());
    while (driver.beforeFrame()) run(kStep);
  }
  void type(std::string_view text) {
    scene.input().typeText(text);
    run(kStep);
  }
  void backspace(int times = 1) {
    for (int i = 0; i < times; ++i) scene.input().pressBackspace();
    run(kStep);
  }

  engine::OwnerToken owner;
  engine::SceneDriver driver{scene};
  std::unique_ptr<ui::TextBox> box =
      std::make_unique<ui::TextBox>(canvas.root(), "NameBox", "نام کاربری", engine::Vec2{600, 120},
                                    engine::Vec2{540, 960}, owner);
};

TEST_F(TextBoxTest, ShowsTheGreyHintWhileEmptyAndTheTextOnceTyped) {
  EXPECT_EQ(plate().name(), "NameBox");
  EXPECT_EQ(shown().text, "نام کاربری");
  const engine::Color hint = shown().color;
  EXPECT_FALSE(box->focused());
  EXPECT_FALSE(caret().activeInHierarchy());

  tapBox();
  EXPECT_TRUE(box->focused());
  EXPECT_TRUE(caret().activeInHierarchy());
  type("علی");
  EXPECT_EQ(box->text(), "علی");
  EXPECT_EQ(shown().text, "علی");
  EXPECT_NE(shown().color.r, hint.r);  // ink, not the hint's grey

  EXPECT_LT(plate().color().b, 1.f);  // the focused plate is warmer

  box->clear();
  EXPECT_EQ(shown().text, "نام کاربری");
  EXPECT_EQ(shown().color.r, hint.r);
  box->setText("رضا");
  EXPECT_EQ(shown().text, "رضا");
}

TEST_F(TextBoxTest, TypingNeedsTheFocus) {
  type("abc");
  EXPECT_EQ(box->text(), "");
  tapBox();
  type("ab");
  driver.tapAt({100, 100});  // elsewhere
  while (driver.beforeFrame()) run(kStep);
  type("c");
  EXPECT_EQ(box->text(), "ab");
  EXPECT_FALSE(caret().activeInHierarchy());
  EXPECT_EQ(plate().color(), engine::Color::white());
  box->focus();
  type("d");
  EXPECT_EQ(box->text(), "abd");
}

TEST_F(TextBoxTest, ATintTheScreenGaveThePlateComesBackAfterTheFocus) {
  const engine::Color wrong{1, 0.5f, 0.5f, 1};  // e.g. a refused entry
  plate().setColor(wrong);
  tapBox();
  EXPECT_NE(plate().color(), wrong);
  driver.tapAt({100, 100});
  while (driver.beforeFrame()) run(kStep);
  EXPECT_EQ(plate().color(), wrong);
}

TEST_F(TextBoxTest, BackspaceTakesOffWholePersianLetters) {
  struct Case {
    std::string text;
    int backspaces;
    std::string left;
  };
  const Case cases[] = {
      {"کتاب", 1, "کتا"},
      {"کتاب", 4, ""},
      {"کتاب", 9, ""},                 // more than there is
      {"می\u200cشود", 3, "می\u200c"},  // the non-joiner is a letter of its own
      {"گ😀", 1, "گ"},                  // four bytes
      {"ab", 1, "a"},
  };
  tapBox();
  for (const Case& c : cases) {
    box->setText(c.text);
    backspace(c.backspaces);
    EXPECT_EQ(box->text(), c.left) << c.text << " " << c.backspaces;
    EXPECT_TRUE(engine::utf8::isValid(box->text()));
  }
}

TEST_F(TextBoxTest, MaxLettersCountsCodePoints) {
  box->setMaxLetters(4);
  tapBox();
  type("سلام");  // 4 letters, 8 bytes
  EXPECT_EQ(box->text(), "سلام");
  type("ت");
  EXPECT_EQ(box->text(), "سلام");
  backspace();
  type("تبر");  // only the first fits
  EXPECT_EQ(box->text(), "سلات");
  box->setText("abcdefg");
  EXPECT_EQ(box->text(), "abcd");
}

TEST_F(TextBoxTest, ALongTextShowsItsEndOnOneLine) {
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "کتاب ";
  longText += "پایان";
  box->setText(longText);
  EXPECT_EQ(box->text(), longText);  // all kept
  const std::string& shown = this->shown().text;
  EXPECT_LT(shown.size(), longText.size());
  EXPECT_EQ(shown.rfind("\u2026", 0), 0u);  // cut at its start (the right)
  EXPECT_EQ(shown.substr(shown.size() - std::string("پایان").size()), "پایان");
  engine::TextContent line = this->shown();
  line.boxWidth = 0;
  EXPECT_LE(scene.textMeasurer().measure(line).x, this->shown().boxWidth);
}

TEST_F(TextBoxTest, DropsBadBytesAndLineBreaks) {
  tapBox();
  type("a\xff\nb\r\tc\xd8");
  EXPECT_EQ(box->text(), "abc");
  box->setText("x\n\xc3y");
  EXPECT_EQ(box->text(), "xy");
}

TEST_F(TextBoxTest, EnterRunsOnSubmitWhichMayDestroyTheBox) {
  int submits = 0;
  box->onSubmit = [&] {
    ++submits;
    box.reset();
  };
  tapBox();
  type("x");
  scene.input().pressEnter();
  scene.input().typeText("y");
  run(kStep);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(box, nullptr);
}

// Persian reads from the right and grows to the left; an e-mail reads from
// the left: the caret stands after the last letter either way.
TEST_F(TextBoxTest, TheCaretFollowsTheEndOfPersianAndOfLatinText) {
  tapBox();
  type("علی");
  EXPECT_EQ(shown().align, engine::TextAlign::Right);
  const float persianCaret = caret().position().x;
  type("رضا");
  EXPECT_LT(caret().position().x, persianCaret);  // it moves left as letters come
  backspace(6);
  type("sara");
  EXPECT_EQ(shown().align, engine::TextAlign::Left);
  const float latinCaret = caret().position().x;
  EXPECT_LT(latinCaret, 0.f);  // a short word from the left edge: left of the middle
  type("@kalvor.test");
  EXPECT_GT(caret().position().x, latinCaret);  // it moves right as letters come
  // Digits alone have no direction: a code reads like Persian.
  backspace(17);
  type("1234");
  EXPECT_EQ(shown().align, engine::TextAlign::Right);
}

TEST_F(TextBoxTest, ABoxThatGoesWhileFocusedTakesTheFocusWithIt) {
  tapBox();
  ASSERT_TRUE(box->focused());
  box.reset();
  // Nothing holds the keyboard: a front end closes it.
  EXPECT_EQ(scene.input().focused(), nullptr);
}

TEST_F(TextBoxTest, HandlersEndWithTheOwner) {
  tapBox();
  owner.release();
  type("x");
  EXPECT_EQ(box->text(), "");
}

// The whole game: the box on the popups' layer over the main menu, typed
// into by name as a flow test or a script does.
TEST(TextBoxGameTest, TheGameDriverTypesIntoABoxByName) {
  TestServices services;
  services.storePastTheIntro();
  GameDriver driver(services);
  ASSERT_TRUE(driver.reachMainMenu());
  engine::Layer* popups = driver.scene().layer("LoadingAndPopups");
  ASSERT_NE(popups, nullptr);
  engine::OwnerToken owner;
  // A name of its own: the game's name popup holds a "NameBox" too.
  ui::TextBox box(popups->root(), "DriverTestBox", "نام", {600, 120}, {540, 960}, owner);
  std::string submitted;
  box.onSubmit = [&] { submitted = box.text(); };

  ASSERT_TRUE(driver.type("#DriverTestBox", "مریم")) << driver.lastError();
  driver.submit();
  EXPECT_EQ(submitted, "مریم");
  ASSERT_TRUE(driver.type("#DriverTestBox", " جان")) << driver.lastError();
  EXPECT_EQ(box.text(), "مریم جان");

  EXPECT_FALSE(driver.type("#NoSuchBox", "x"));
  EXPECT_NE(driver.lastError().find("#NoSuchBox"), std::string::npos);
  box.node().setActive(false);
  EXPECT_FALSE(driver.type("#DriverTestBox", "x"));
  EXPECT_EQ(box.text(), "مریم جان");
  // A button takes the tap but no text: the typing is refused, not dropped quietly.
  EXPECT_FALSE(driver.type("#PlayButton", "x"));
  EXPECT_NE(driver.lastError().find("takes text"), std::string::npos) << driver.lastError();
}

}  // namespace
}  // namespace kalvor
