#include "engine/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/random.h"
#include "temp_dir.h"

namespace kalvor::engine {
namespace {

struct MaskCase {
  const char* name;
  std::string input;
  std::string expected;
};

class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, MasksOnlyTheSecretValues) {
  EXPECT_EQ(log::maskSecrets(GetParam().input), GetParam().expected);
}

const MaskCase kMaskCases[] = {
    // JSON bodies
    {"JsonPassword", R"({"username":"u1","password":"hunter2"})",
     R"({"username":"u1","password":"***"})"},
    {"JsonTokens", R"({"access":"a.b.c","refresh":"r1","user_id":5})",
     R"({"access":"***","refresh":"***","user_id":5})"},
    {"JsonSpacedTokenKeys",
     R"({"access_token" : "abc", "refresh_token":"def", "token_type":"bearer"})",
     R"({"access_token" : "***", "refresh_token":"***", "token_type":"bearer"})"},
    {"JsonEscapedQuoteInValue", R"({"password":"p\"q\\","name":"x"})",
     R"({"password":"***","name":"x"})"},
    {"JsonNumberToken", R"({"token":123456,"n":1})", R"({"token":***,"n":1})"},
    {"JsonNullKept", R"({"password":null})", R"({"password":null})"},
    {"JsonCapitalisedKey", R"({"Password":"X"})", R"({"Password":"***"})"},
    {"JsonSuffixedPassword", R"({"new_password":"x","old_password":"y"})",
     R"({"new_password":"***","old_password":"***"})"},
    {"JsonAuthorizationHeaderKey", R"({"Authorization":"Bearer xyz"})",
     R"({"Authorization":"***"})"},
    {"PrettyPrintedLineBreaks", "{\"password\":\n  \"pw\",\r\n\"access\"\n:\n\"a1\"}",
     "{\"password\":\n  \"***\",\r\n\"access\"\n:\n\"***\"}"},
    {"RecoveryConfirmCode", R"({"data":{"user_email":"a@b.ir","confirm_code":"48213"}})",
     R"({"data":{"user_email":"a@b.ir","confirm_code":"***"}})"},
    {"AllocationKey",
     R"({"data":{"evnt_usr_reward_his_id":"12","user_id":1,"allocation_key":"9e5f"}})",
     R"({"data":{"evnt_usr_reward_his_id":"12","user_id":1,"allocation_key":"***"}})"},
    {"SingleQuoted", "{'password': 'x', 'a': 1}", "{'password': '***', 'a': 1}"},
    {"Unterminated", R"({"password":"abc)", R"({"password":"***)"},
    {"InvalidUtf8Value", "{\"password\":\"\xff\xfe\"}", R"({"password":"***"})"},
    // nested
    {"NestedObjects", R"({"data":{"user":{"password":"s","name":"x"}}})",
     R"({"data":{"user":{"password":"***","name":"x"}}})"},
    {"JsonInsideJsonString", R"({"body":"{\"password\":\"s3cret\",\"a\":1}"})",
     R"({"body":"{\"password\":\"***\",\"a\":1}"})"},
    {"JsonTwoLevelsDeep", R"("{\"b\":\"{\\\"token\\\":\\\"t\\\\\\\"x\\\"}\"}")",
     R"("{\"b\":\"{\\\"token\\\":\\\"***\\\"}\"}")"},
    // form bodies and queries
    {"FormBody", "username=bob&password=p%40ss&grant_type=password",
     "username=bob&password=***&grant_type=password"},
    {"Query", "GET /api/x?access_token=abc123&page=2", "GET /api/x?access_token=***&page=2"},
    {"FormRefresh", "refresh=abc&x=1", "refresh=***&x=1"},
    {"ColourTag", "<color=red>password=abc</color>", "<color=red>password=***</color>"},
    // headers and bearer tokens
    {"AuthorizationHeader", "Authorization: Bearer abc.def\r\nContent-Type: application/json",
     "Authorization: ***\r\nContent-Type: application/json"},
    {"HeaderAssigned", "Authorization=Bearer abc.def&next=1", "Authorization=***&next=1"},
    {"HeaderAssignedSpaced", "headers Authorization = Bearer abc", "headers Authorization = ***"},
    {"LowercaseHeader", "authorization:Basic dXNlcjpwYXNz", "authorization:***"},
    {"HeaderInJsonList", R"(["Authorization: Bearer x", "Accept: */*"])",
     R"(["Authorization: ***", "Accept: */*"])"},
    {"BearerInProse", "retry with bearer abc-DEF_123.x later", "retry with bearer *** later"},
    {"BareJwt", "token is eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc_DEF-123 ok", "token is *** ok"},
    {"PlainColonPassword", "password: hunter2 (len 7)", "password: *** (len 7)"},
    // nothing secret
    {"PlainText", "Loading map 3 with 12 points", "Loading map 3 with 12 points"},
    {"Persian", "کد را بیشتر از پنج مرتبه \n اشتباه وارد کرده اید",
     "کد را بیشتر از پنج مرتبه \n اشتباه وارد کرده اید"},
    {"ServerRecord", R"({"user_id":5,"ref_code":"AB12","token_type":"x"})",
     R"({"user_id":5,"ref_code":"AB12","token_type":"x"})"},
    {"WordsInProse", "access denied; refresh: later; the password field",
     "access denied; refresh: later; the password field"},
    {"SecretWordAsValue", R"({"field":"password","next":"token"})",
     R"({"field":"password","next":"token"})"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, MaskSecretsTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaskSecrets, NeverThrowsOnArbitraryBytes) {
  SeededRandom random(7);
  const std::string pieces[] = {"password",      "\"", "\\", ":", "=",    "token", "Bearer ", "eyJ",
                                "Authorization", "&",  "\n", "'", "\xff", "\xd8",  "{",       "}"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int parts = random.range(0, 24);
    for (int i = 0; i < parts; ++i) {
      if (random.range(0, 2) == 0) {
        text += pieces[random.range(0, static_cast<int>(std::size(pieces)))];
      } else {
        text += static_cast<char>(random.range(0, 256));
      }
    }
    std::string masked;
    ASSERT_NO_THROW(masked = log::maskSecrets(text)) << text;
  }
}

TEST(LogWrite, CaptureKeepsMaskedLinesOnePerCall) {
  log::Capture capture;
  log::write("first");
  log::write("login body {\"password\":\"pw1\"}\nsecond line\r\n\x01");
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "first");
  EXPECT_EQ(capture.lines()[1], "login body {\"password\":\"***\"}\\nsecond line\\r\\n\\x01");
  EXPECT_TRUE(capture.contains("second line"));
  EXPECT_FALSE(capture.contains("pw1"));
  capture.clear();
  EXPECT_TRUE(capture.lines().empty());
}

TEST(LogWrite, NestedCapturesBothSeeTheLine) {
  log::Capture outer;
  {
    log::Capture inner;
    log::write("both");
    EXPECT_TRUE(inner.contains("both"));
  }
  log::write("outer only");
  EXPECT_EQ(outer.lines().size(), 2u);
}

TEST(LogWrite, InvalidUtf8IsRepairedInTheRecord) {
  log::Capture capture;
  log::write("bad \xff byte");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "bad \xEF\xBF\xBD byte");
}

TEST(LogWrite, FileGetsOneMaskedLinePerRecord) {
  test_support::TempDir dir;
  const auto file = dir / "sub" / "debug.log";
  log::setFile(file);
  log::write("Authorization: Bearer abc\nnext");
  log::write("plain");
  log::setFile({});
  log::write("after close");

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" Authorization: ***\\nnext")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" plain"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(LogWrite, AFullFileMovesAsideSoTheLogCannotFillTheDisk) {
  test_support::TempDir dir;
  const auto file = dir / "debug.log";
  std::ofstream(file) << std::string(150, 'o') << "\n";  // left by an earlier run
  log::setFileLimit(200);
  log::setFile(file);
  for (int i = 0; i < 12; ++i) log::write("line " + std::to_string(i) + std::string(40, '.'));
  log::setFile({});
  log::setFileLimit(0);

  const auto current = linesOf(file);
  const auto older = linesOf(dir / "debug.log.1");
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(older.empty());
  EXPECT_TRUE(current.back().find("line 11") != std::string::npos) << current.back();
  EXPECT_LE(std::filesystem::file_size(file), 200u);
  EXPECT_LE(std::filesystem::file_size(dir / "debug.log.1"), 200u + 80u);
  EXPECT_EQ(std::filesystem::status(dir / "debug.log").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Only one older file is kept.
  EXPECT_FALSE(std::filesystem::exists(dir / "debug.log.2"));
  EXPECT_FALSE(std::filesystem::exists(dir / "debug.log.1.1"));
}

TEST(LogWrite, UnopenableFileIsReportedNotFatal) {
  test_support::TempDir dir;
  std::ofstream(dir / "blocker") << "x";
  log::Capture capture;
  log::setFile(dir / "blocker" / "debug.log");
  EXPECT_TRUE(capture.contains("log: cannot"));
  log::write("still works");
  EXPECT_TRUE(capture.contains("still works"));
  log::setFile({});
}

}  // namespace
}  // namespace kalvor::engine
