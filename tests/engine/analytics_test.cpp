/*
 * Sends one fixed series of events through two analytics back ends and checks what each keeps. The
 * file back end writes one JSON object per line into its data folder, so the test reads the file
 * back and parses it; the recording one keeps the events in memory as fields. Both are fed by the
 * same helper, whose calls must stay in step with the expected lists. A further test covers a
 * folder that cannot be written.
 */
#include "engine/analytics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/json_record.h"
#include "engine/log.h"
#include "temp_dir.h"

namespace kalvor::engine {
namespace {

void reportSome(Analytics& a) {
  a.initialize();
  // No value is given here, so the JSON must lack the "value" key altogether instead of holding
  // null or 0.
  a.designEvent("NormalDice:MapId_0003", std::nullopt);
  a.designEvent("Finished_Levels:0012", 2.5);
  a.progressionEvent(ProgressionStatus::Complete, "Map", "0003");
  // The empty ids are dropped: three arguments come out as a list of one.
  a.progressionEvent(ProgressionStatus::Start, "Level_0001_Id_0007", "", "");
  a.resourceEvent(ResourceFlow::Sink, "NormalDice", 1, "Map", "6951");
}

void expectSome(const std::vector<Json>& e) {
  // The order here is that of the calls in reportSome; a change to one has to be matched in the
  // other.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0], Json::parse(R"({"kind":"initialize","status":"","ids":[]})"));
  EXPECT_EQ(e[1], Json::parse(R"({"kind":"design","status":"","ids":["NormalDice:MapId_0003"]})"));
  EXPECT_EQ(
      e[2],
      Json::parse(R"({"kind":"design","status":"","ids":["Finished_Levels:0012"],"value":2.5})"));
  EXPECT_EQ(e[3],
            Json::parse(R"({"kind":"progression","status":"Complete","ids":["Map","0003"]})"));
  EXPECT_EQ(e[4],
            Json::parse(R"({"kind":"progression","status":"Start","ids":["Level_0001_Id_0007"]})"));
  EXPECT_EQ(
      e[5],
      Json::parse(
          R"({"kind":"resource","status":"sink","ids":["NormalDice","Map","6951"],"value":1.0})"));
}

TEST(FileAnalytics, AppendsOneJsonLinePerEventAcrossInstances) {
  test_support::TempDir dir;
  {
    auto a = makeFileAnalytics(dir / "data");
    reportSome(*a);
  }
  // A second instance on the same folder must append, not truncate: six earlier events and this
  // one make seven lines.
  makeFileAnalytics(dir / "data")->designEvent("again", 1);

  std::ifstream in(dir / "data" / "analytics.jsonl");
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);) {
    auto parsed = parseJson(line);
    ASSERT_TRUE(parsed) << line << ": " << parsed.error;
    lines.push_back(*parsed);
  }
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6]["ids"][0], "again");
  // With the seventh event removed, the rest must equal the fixed series.
  lines.pop_back();
  expectSome(lines);
}

TEST(RecordingAnalytics, KeepsTheEventsInOrder) {
  RecordingAnalytics a;
  reportSome(a);
  ASSERT_EQ(a.events.size(), 6u);
  EXPECT_EQ(a.events[3].kind, "progression");
  EXPECT_EQ(a.events[3].status, "Complete");
  EXPECT_EQ(a.events[3].ids, (std::vector<std::string>{"Map", "0003"}));
  EXPECT_EQ(a.events[5].status, "sink");
  EXPECT_EQ(a.events[5].value, 1.0);
  EXPECT_FALSE(a.events[1].value.has_value());
}

TEST(FileAnalytics, AnUnwritableFolderDropsEventsWithoutFailing) {
  test_support::TempDir dir;
  // A plain file stands where the data folder should be, so no file can be created inside it.
  std::ofstream(dir / "file") << "x";
  auto a = makeFileAnalytics(dir / "file");
  // Capturing starts after the back end is made, so the single line comes from the six reports.
  log::Capture capture;
  reportSome(*a);
  ASSERT_EQ(capture.lines().size(), 1u);  // said once, not once per event
  EXPECT_TRUE(capture.contains("events are dropped"));
}

TEST(AnalyticsNames, StatusTexts) {
  EXPECT_EQ(toString(ProgressionStatus::Start), "Start");
  EXPECT_EQ(toString(ProgressionStatus::Fail), "Fail");
  EXPECT_EQ(toString(ResourceFlow::Source), "source");
}

}  // namespace
}  // namespace kalvor::engine
