#include "engine/json_record.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalvor::engine {
namespace {

enum class Shade { Golden = 0, Violet = 1, Bronze = 2 };

struct Stair {
  int StairNumber = 0;
  std::optional<std::string> Name;
  bool Passed = false;
};
KALVOR_JSON_RECORD(Stair, Nulls::Keep, StairNumber, Name, Passed)

struct Tower {
  int TowerIndex = -1;
  std::vector<Stair> Stairs;
  Stair Current;
  Shade shade = Shade::Golden;
  std::optional<std::string> label;
  double ratio = 0.5;
};
KALVOR_JSON_RECORD(Tower, Nulls::Omit, TowerIndex, Stairs, Current, shade, label, ratio)

TEST(JsonRecord, WritesKeysInDeclarationOrder) {
  Stair s{7, "هفت", true};
  EXPECT_EQ(toJsonText(s), R"({"StairNumber":7,"Name":"هفت","Passed":true})");
  Tower t;
  t.TowerIndex = 2;
  t.Stairs = {{1, std::nullopt, true}, {2, "b", false}};
  t.shade = Shade::Bronze;
  EXPECT_EQ(toJsonText(t),
            R"({"TowerIndex":2,"Stairs":[{"StairNumber":1,"Name":null,"Passed":true},)"
            R"({"StairNumber":2,"Name":"b","Passed":false}],)"
            R"("Current":{"StairNumber":0,"Name":null,"Passed":false},"shade":2,"ratio":0.5})");
}

TEST(JsonRecord, NullsKeepWritesNullAndNullsOmitLeavesTheKeyOut) {
  EXPECT_EQ(toJsonText(Stair{}), R"({"StairNumber":0,"Name":null,"Passed":false})");
  Tower t;
  EXPECT_EQ(toJsonText(t).find("label"), std::string::npos);
  t.label = "x";
  EXPECT_NE(toJsonText(t).find(R"("label":"x")"), std::string::npos);
}

TEST(JsonRecord, RoundTripOfNestedRecordsAndVectors) {
  Tower t;
  t.TowerIndex = 4;
  t.Stairs = {{1, "a", true}, {2, std::nullopt, false}};
  t.Current = {3, "c", false};
  t.shade = Shade::Violet;
  t.label = "L";
  t.ratio = 0.25;
  const auto back = parseRecord<Tower>(toJsonText(t));
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back->TowerIndex, 4);
  ASSERT_EQ(back->Stairs.size(), 2u);
  EXPECT_EQ(back->Stairs[0].Name, "a");
  EXPECT_FALSE(back->Stairs[1].Name.has_value());
  EXPECT_EQ(back->Current.StairNumber, 3);
  EXPECT_EQ(back->shade, Shade::Violet);
  EXPECT_EQ(back->label, "L");
  EXPECT_DOUBLE_EQ(back->ratio, 0.25);
}

struct ReadCase {
  const char* name;
  const char* text;
  int stair;
  std::optional<std::string> nameField;
  bool passed;
};

class JsonRecordReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonRecordReading, UnknownKeysIgnoredMissingAndNullLeaveDefaults) {
  const auto& c = GetParam();
  const auto s = parseRecord<Stair>(c.text);
  ASSERT_TRUE(s) << s.error;
  EXPECT_EQ(s->StairNumber, c.stair);
  EXPECT_EQ(s->Name, c.nameField);
  EXPECT_EQ(s->Passed, c.passed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRecordReading,
    ::testing::Values(
        ReadCase{"Full", R"({"StairNumber":3,"Name":"x","Passed":true})", 3, "x", true},
        ReadCase{"Empty", "{}", 0, std::nullopt, false},
        ReadCase{"Unknown", R"({"Other":1,"StairNumber":2,"More":{"a":[1]}})", 2, std::nullopt,
                 false},
        ReadCase{"Nulls", R"({"StairNumber":null,"Name":null,"Passed":null})", 0, std::nullopt,
                 false},
        ReadCase{"NullRecord", "null", 0, std::nullopt, false},
        ReadCase{"OtherOrder", R"({"Passed":true,"StairNumber":9})", 9, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRecord, NullNestedRecordAndVectorKeepDefaults) {
  const auto t = parseRecord<Tower>(R"({"TowerIndex":1,"Stairs":null,"Current":null})");
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(t->TowerIndex, 1);
  EXPECT_TRUE(t->Stairs.empty());
  EXPECT_EQ(t->Current.StairNumber, 0);
  EXPECT_DOUBLE_EQ(t->ratio, 0.5);
}

struct BadCase {
  const char* name;
  const char* text;
};

class JsonRecordErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonRecordErrors, GiveAnErrorValueNeverAnException) {
  Parsed<Tower> t;
  ASSERT_NO_THROW(t = parseRecord<Tower>(GetParam().text));
  EXPECT_FALSE(t);
  EXPECT_FALSE(t.value.has_value());
  EXPECT_FALSE(t.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRecordErrors,
    ::testing::Values(BadCase{"Truncated", R"({"TowerIndex":1,)"}, BadCase{"Empty", ""},
                      BadCase{"Garbage", "not json"},
                      BadCase{"InvalidUtf8", "{\"label\":\"\xff\"}"},
                      BadCase{"ArrayNotObject", "[1,2]"}, BadCase{"NumberNotObject", "42"},
                      BadCase{"WrongFieldType", R"({"TowerIndex":"two"})"},
                      BadCase{"WrongNestedShape", R"({"Stairs":[1,2]})"},
                      BadCase{"VectorNotArray", R"({"Stairs":{"a":1}})"},
                      BadCase{"EnumAsText", R"({"shade":"Violet"})"},
                      BadCase{"IntTooLargeAsFloat", R"({"TowerIndex":1e40})"},
                      BadCase{"IntTooLarge", R"({"TowerIndex":4294967296})"},
                      BadCase{"IntTooSmall", R"({"TowerIndex":-2147483649})"},
                      BadCase{"EnumTooLarge", R"({"shade":1e300})"},
                      BadCase{"NestedIntTooLarge", R"({"Current":{"StairNumber":3e9}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRecord, WholeFloatsAndIntegerLimitsReadIntoInts) {
  auto t = parseRecord<Tower>(R"({"TowerIndex":2147483647,"Current":{"StairNumber":3.0}})");
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(t->TowerIndex, 2147483647);
  EXPECT_EQ(t->Current.StairNumber, 3);
  auto low = parseRecord<Tower>(R"({"TowerIndex":-2147483648})");
  ASSERT_TRUE(low) << low.error;
  EXPECT_EQ(low->TowerIndex, -2147483648);
}

TEST(JsonRecord, InvalidUtf8IsReplacedWhenWriting) {
  Stair s{1,
          std::string("a\xff"
                      "b"),
          false};
  std::string text;
  ASSERT_NO_THROW(text = toJsonText(s));
  EXPECT_TRUE(parseJson(text));
}

struct Hints {
  std::map<std::string, std::vector<int>> UsedHintIndexes;
  std::deque<Stair> queue;
  std::vector<std::string> names;
  std::optional<int> missing;
  long long big = 0;
  float weight = 0;
  Json extra;
};
KALVOR_JSON_RECORD(Hints, Nulls::Keep, UsedHintIndexes, queue, names, missing, big, weight, extra)

// toJsonText writes without a document; its text must be nlohmann's, byte for
// byte, or stored records would change under a load and save.
TEST(JsonRecord, WriterGivesNlohmannsTextForEveryKindOfField) {
  const std::vector<std::string> texts = {
      "",
      "plain",
      "کالور و ۱۲",
      "quote \" and \\ back",
      "tab\tnew\nline\r\b\f",
      std::string("nul\0and \x01\x1f\x7f", 11),
      "bad \xff\xfe bytes",
      "cut \xd9",
      "overlong \xc0\xaf",
      "surrogate \xed\xa0\x80",
      "past the end \xf4\x90\x80\x80",
      "four bytes \xf0\x9f\x8e\xb2",
  };
  for (const auto& text : texts) {
    Stair stair{-2147483647 - 1, text, true};
    EXPECT_EQ(toJsonText(stair), domJsonText(stair)) << text;
    Hints hints;
    hints.UsedHintIndexes = {{text, {0, -3}}, {"ب", {}}};
    hints.queue = {stair, Stair{}};
    hints.names = {"", text};
    hints.big = 9007199254740993LL;
    hints.weight = 0.1f;
    hints.extra = Json::parse(R"({"b":[1.5,null,true],"a":"x"})");
    EXPECT_EQ(toJsonText(hints), domJsonText(hints)) << text;
  }
  Tower tower;
  tower.Stairs = {{1, std::nullopt, false}};
  tower.label = "L";
  tower.ratio = 1e21;
  EXPECT_EQ(toJsonText(tower), domJsonText(tower));
  EXPECT_EQ(toJsonText(Tower{}), domJsonText(Tower{}));
  EXPECT_EQ(toJsonText(std::vector<Stair>{}), "[]");
  EXPECT_EQ(toJsonText(Hints{}), domJsonText(Hints{}));
}

TEST(JsonRecord, ValueOrTreatsMissingNullAndOtherTypesAsTheDefault) {
  const Json j = Json::parse(R"({"id":5,"name":"n","none":null,"text":"7","list":[1]})");
  EXPECT_EQ(valueOr(j, "id", 0), 5);
  EXPECT_EQ(valueOr<std::string>(j, "name", ""), "n");
  EXPECT_EQ(valueOr(j, "missing", 3), 3);
  EXPECT_EQ(valueOr(j, "none", 4), 4);
  EXPECT_EQ(valueOr(j, "text", 9), 9);
  EXPECT_EQ(valueOr<std::string>(j, "id", "d"), "d");
  EXPECT_EQ(valueOr(j, "list", 1), 1);
  EXPECT_EQ(valueOr(Json::parse("[1]"), "id", 2), 2);
  EXPECT_EQ(valueOr(Json(), "id", 2), 2);
}

TEST(JsonRecord, ValueOrGivesTheDefaultForNumbersOutOfRange) {
  const Json j =
      Json::parse(R"({"huge":1e40,"wide":4294967296,"negative":-1,"whole":2.0,"part":2.5})");
  EXPECT_EQ(valueOr(j, "huge", 7), 7);
  EXPECT_EQ(valueOr(j, "wide", 7), 7);
  EXPECT_EQ(valueOr<unsigned>(j, "negative", 7u), 7u);
  EXPECT_EQ(valueOr<std::int64_t>(j, "wide", 7), 4294967296);
  EXPECT_EQ(valueOr(j, "whole", 7), 2);
  EXPECT_DOUBLE_EQ(valueOr(j, "part", 0.0), 2.5);
}

TEST(JsonRecord, ParseJsonKeepsKeyOrder) {
  const auto j = parseJson(R"({"z":1,"a":2,"m":3})");
  ASSERT_TRUE(j);
  EXPECT_EQ(j->dump(), R"({"z":1,"a":2,"m":3})");
}

}  // namespace
}  // namespace kalvor::engine
