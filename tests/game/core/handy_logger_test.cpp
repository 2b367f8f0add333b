/*
 * Checks what HandyLogger writes by capturing the engine's log lines around calls on the shared
 * instance. The ShowLog switch lives in that instance and would carry over between tests, so the
 * fixture turns it on before and after each of its tests. The signature table at the end calls
 * MethodName directly and needs neither the switch nor a capture.
 */
#include "game/core/handy_logger.h"

#include <gtest/gtest.h>

#include "engine/log.h"

namespace kalvor {
namespace {

class HandyLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { HandyLogger::Reference().ShowLog = true; }
  void TearDown() override { HandyLogger::Reference().ShowLog = true; }
  engine::log::Capture log;
};

TEST_F(HandyLoggerTest, WritesPlainAndColouredLines) {
  HandyLogger::Reference().Log("Level is : 4");
  HandyLogger::Reference().Log("Show Reward To User", "green");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "Level is : 4");
  EXPECT_EQ(log.lines()[1], "<color=green>Show Reward To User</color>");
}

// WhoCalledMethod reports its caller, so this function's own name is part of the expected text in
// two tests; renaming it breaks both.
void RefreshGame() { HandyLogger::Reference().WhoCalledMethod(); }

TEST_F(HandyLoggerTest, SwitchOffSilencesTheLogFormsButNotWhoCalledMethod) {
  HandyLogger::Reference().ShowLog = false;
  HandyLogger::Reference().Log("a");
  HandyLogger::Reference().Log("b", "red");
  RefreshGame();
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"====================> RefreshGame <===================="}));
}

TEST_F(HandyLoggerTest, WhoCalledMethodNamesTheCaller) {
  RefreshGame();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "====================> RefreshGame <====================");
}

TEST_F(HandyLoggerTest, SecretsAreMaskedOnTheWayOut) {
  HandyLogger::Reference().Log(R"({"password":"hunter2"})");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].find("hunter2"), std::string::npos);
}

// In the Build row, a cut at the last space before the parameters would leave ">::Build". The
// "main" row has no return type, qualifier or parenthesis to cut at.
TEST(HandyLoggerMethodName, CutsReturnTypeQualifiersAndParameters) {
  const struct {
    const char* signature;
    const char* name;
  } cases[] = {
      {"void kalvor::VocabPassBoard::RefreshGame()", "RefreshGame"},
      {"int kalvor::{anonymous}::Count(std::vector<int>, int)", "Count"},
      {"std::map<int, int> kalvor::X<std::pair<int, int> >::Build(int)", "Build"},
      {"void Start()", "Start"},
      {"main", "main"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HandyLogger::MethodName(c.signature), c.name) << c.signature;
}

}  // namespace
}  // namespace kalvor
