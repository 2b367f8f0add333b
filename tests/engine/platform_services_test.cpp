// The desktop and test forms of the small platform services.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "engine/audio.h"
#include "engine/device_bridge.h"
#include "engine/files.h"
#include "engine/json_record.h"
#include "engine/local_notifications.h"
#include "engine/log.h"
#include "engine/persian_calendar.h"
#include "engine/push_service.h"
#include "temp_dir.h"

namespace kalvor::engine {
namespace {

using namespace std::chrono_literals;
using test_support::TempDir;

// Dereferences without a check, so the arguments must form a real date inside the range a wall
// time can hold.
WallTime at(int y, int mo, int d, int h = 0) { return *toWallTime({y, mo, d, h, 0, 0}); }

// ---- local notifications -----------------------------------------------------------

TEST(FileNotifications, TheScheduleSurvivesANewInstance) {
  TempDir dir;
  ManualClock clock(at(2024, 3, 20, 12));
  {
    // This instance ends before the next one opens, so only the file can carry the schedule over.
    FileNotifications n(dir.path(), clock);
    n.schedule("reminder_channel1", "کالور", "body one", clock.now() + 24h);
    n.schedule("reminder_channel1", "کالور", "body two", clock.now() + 48h);
  }
  FileNotifications again(dir.path(), clock);
  const auto pending = again.pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].channel, "reminder_channel1");
  EXPECT_EQ(pending[0].title, "کالور");
  EXPECT_EQ(pending[0].body, "body one");
  EXPECT_EQ(pending[0].time, clock.now() + 24h);
  EXPECT_EQ(pending[1].time, clock.now() + 48h);
  const auto text = files::readAll(dir / "notifications.json");
  ASSERT_TRUE(text);
  EXPECT_TRUE(parseJson(*text));
}

TEST(FileNotifications, PassedEntriesAreDroppedWhenRead) {
  TempDir dir;
  ManualClock clock(at(2024, 3, 20, 12));
  {
    FileNotifications n(dir.path(), clock);
    n.schedule("c", "t", "soon", clock.now() + 1h);
    n.schedule("c", "t", "later", clock.now() + 30h);
  }
  // 12:00 plus 2 hours passes the entry due at 13:00 but not the one due 30 hours after the start.
  clock.advance(2h);
  FileNotifications again(dir.path(), clock);
  ASSERT_EQ(again.pending().size(), 1u);
  EXPECT_EQ(again.pending()[0].body, "later");
  // Now 50 hours after the start: the same instance drops the second entry too, so pending()
  // compares with the clock when it is called, not just when the file is loaded.
  clock.advance(48h);
  EXPECT_TRUE(again.pending().empty());
}

TEST(FileNotifications, CancelAllEmptiesTheStoredSchedule) {
  TempDir dir;
  ManualClock clock(at(2024, 1, 1));
  {
    FileNotifications n(dir.path(), clock);
    n.schedule("c", "t", "b", clock.now() + 1h);
    n.cancelAll();
    n.schedule("c", "t", "after", clock.now() + 2h);
  }
  // The clock has not moved, so "b" is gone because of cancelAll and not because its time passed.
  FileNotifications again(dir.path(), clock);
  ASSERT_EQ(again.pending().size(), 1u);
  EXPECT_EQ(again.pending()[0].body, "after");
}

TEST(FileNotifications, ADamagedScheduleIsLoggedAndStartsEmpty) {
  TempDir dir;
  // The text breaks off inside an entry, so it is not valid JSON. The temporary stream closes at
  // the end of this statement, which puts the text in the file before anything reads it.
  std::ofstream(dir / "notifications.json") << "{\"pending\":[{\"time\":\"soon\"";
  ManualClock clock(at(2024, 1, 1));
  log::Capture capture;
  FileNotifications n(dir.path(), clock);
  EXPECT_TRUE(n.pending().empty());
  EXPECT_TRUE(capture.contains("damaged"));
  n.schedule("c", "t", "b", clock.now() + 1h);
  EXPECT_EQ(FileNotifications(dir.path(), clock).pending().size(), 1u);
}

TEST(FileNotifications, TimesNoWallTimeCanHoldAreDroppedNotWrapped) {
  TempDir dir;
  ManualClock clock(at(2024, 1, 1));
  // The file holds times as whole seconds since 1970, so the finer clock value is cut down before
  // its count is written.
  const auto later = std::chrono::floor<std::chrono::seconds>(clock.now() + 1h);
  // Both odd times fit a 64-bit count of seconds but overflow once turned into the finer ticks of
  // a wall time, where they could come out as some ordinary date. They must be refused before that
  // conversion.
  std::ofstream(dir / "notifications.json")
      << R"({"pending":[{"channel":"c","title":"t","body":"huge","time":9000000000000000000},)"
      << R"({"channel":"c","title":"t","body":"wraps","time":-9223372036854775807},)"
      << R"({"channel":"c","title":"t","body":"kept","time":)" << later.time_since_epoch().count()
      << "}]}";
  log::Capture capture;
  FileNotifications n(dir.path(), clock);
  ASSERT_EQ(n.pending().size(), 1u);
  EXPECT_EQ(n.pending()[0].body, "kept");
  EXPECT_TRUE(capture.contains("impossible time"));
  EXPECT_EQ(FileNotifications(dir.path(), clock).pending().size(), 1u);
}

TEST(RecordingNotifications, RecordsCancelsAndSchedules) {
  RecordingNotifications n;
  n.schedule("a", "t", "b", at(2024, 1, 2));
  n.cancelAll();
  n.schedule("reminder_channel1", "t", "b2", at(2024, 1, 3));
  EXPECT_EQ(n.cancelAllCalls, 1);
  ASSERT_EQ(n.pending.size(), 1u);
  EXPECT_EQ(n.pending[0].body, "b2");
}

// ---- push ----------------------------------------------------------------------------

TEST(LoggingPush, KeepsAndLogsTheUserAndTags) {
  LoggingPush push;
  log::Capture capture;
  push.login("Kalvor_42");
  push.addTag("Kalvor", "");
  EXPECT_EQ(push.userId, "Kalvor_42");
  ASSERT_EQ(push.tags.size(), 1u);
  EXPECT_EQ(push.tags[0].first, "Kalvor");
  EXPECT_TRUE(capture.contains("Kalvor_42"));
}

// ---- device bridge -------------------------------------------------------------------

struct LinkCase {
  const char* url;
  bool openable;
};

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, OnlyWebAndStoreLinksOpen) {
  EXPECT_EQ(isOpenableLink(GetParam().url), GetParam().openable) << GetParam().url;
  // The rule was tested alone above; here a device must apply it. Every request leaves one record,
  // under opened or refused, so a refusal can be seen as well.
  RecordingDevice device;
  EXPECT_EQ(device.openLink(GetParam().url), GetParam().openable);
  EXPECT_EQ(device.opened.size() + device.refused.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRule,
    ::testing::Values(LinkCase{"https://example.com/kalvor", true},
                      LinkCase{"http://example.com", true}, LinkCase{"HTTPS://EXAMPLE.COM", true},
                      LinkCase{"bazaar://details?id=com.Brantel.Kalvor", true},
                      LinkCase{"myket://comment?id=com.Brantel.Kalvor", true},
                      LinkCase{"market://details?id=com.Brantel.Kalvor", true},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"intent://scan/#Intent;end", false}, LinkCase{"tel:123", false},
                      LinkCase{"/usr/bin/xterm", false}, LinkCase{"--help", false},
                      LinkCase{"", false}, LinkCase{"https://", false},
                      LinkCase{"https:///etc", false}, LinkCase{"https:example.com", false},
                      LinkCase{"https://a.com/x y", false},
                      LinkCase{"https://a.com/\nsecond", false}, LinkCase{"bazaar:", false}));

TEST(DesktopDevice, RefusedSchemesAreLoggedAndNotStarted) {
  TempDir dir;
  // An opener that does not exist: a refused link must not even try it.
  DesktopDevice device(dir.path(), (dir / "no-such-opener").string());
  log::Capture capture;
  EXPECT_FALSE(device.openLink("file:///etc/passwd"));
  EXPECT_TRUE(capture.contains("link refused"));
  // "cannot start" is what a missing opener logs, so its absence shows the opener was not tried.
  EXPECT_FALSE(capture.contains("cannot start"));
}

TEST(DesktopDevice, AllowedLinksStartTheOpenerWithoutAShell) {
  TempDir dir;
  // The opener records its argument; a shell given the link would have run the `touch`.
  const auto script = dir / "opener.sh";
  // printf with '%s' adds no line break, so the file can be compared with the link as it is. The
  // file goes beside the script, whatever the working directory.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg\"\n";
  ::chmod(script.c_str(), 0700);
  DesktopDevice device(dir.path(), script.string());
  // ${IFS} stands in for a space, which the link rule would refuse; a shell would expand it and
  // split the command there.
  const std::string url = "https://example.com/?q=$(touch${IFS}pwned);x";
  ASSERT_TRUE(device.openLink(url, LinkAction::Edit, "com.farsitel.bazaar"));
  // The opener may still be running when openLink returns, so reading the file earlier could find
  // it missing or half written.
  device.waitForOpeners();
  EXPECT_EQ(files::readAll(dir / "arg").value_or(""), url);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(DesktopDevice, AMissingOpenerIsAFailureNotACrash) {
  TempDir dir;
  DesktopDevice device(dir.path(), (dir / "no-such-opener").string());
  log::Capture capture;
  // This link passes the rule, unlike the refused one above, so the failure comes from starting
  // the opener.
  EXPECT_FALSE(device.openLink("https://example.com"));
  EXPECT_TRUE(capture.contains("cannot start"));
}

TEST(DesktopDevice, TheIdentifierIsStablePerDataDirectory) {
  TempDir dir;
  std::string first;
  {
    // The folder does not exist yet and is made along with the identifier file.
    DesktopDevice device(dir / "a");
    first = device.deviceId();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(device.deviceId(), first);
  }
  EXPECT_EQ(DesktopDevice(dir / "a").deviceId(), first);
  EXPECT_NE(DesktopDevice(dir / "b").deviceId(), first);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a" / "device_id").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DesktopDevice, ADamagedIdentifierFileIsNeverReplaced) {
  TempDir dir;
  std::ofstream(dir / "device_id") << "bad id with spaces";
  DesktopDevice device(dir.path());
  log::Capture capture;
  // The damage is reported by this call, not by the constructor, which ran before the capture. An
  // empty text stands for no identifier.
  EXPECT_EQ(device.deviceId(), "");
  EXPECT_TRUE(capture.contains("damaged"));
  EXPECT_EQ(files::readAll(dir / "device_id").value_or(""), "bad id with spaces");
}

TEST(DesktopDevice, ShareKeepsTheTextAndQuitRaisesTheFlag) {
  TempDir dir;
  DesktopDevice device(dir.path());
  EXPECT_FALSE(device.quitRequested());
  device.shareText("line one\nAB12", "بازی کالور", "Share Via");
  EXPECT_EQ(device.lastSharedText(), "line one\nAB12");
  device.requestQuit();
  EXPECT_TRUE(device.quitRequested());
}

TEST(RecordingDevice, RecordsEveryRequest) {
  RecordingDevice device;
  EXPECT_TRUE(device.openLink("bazaar://details?id=x", LinkAction::Edit, "com.farsitel.bazaar"));
  device.shareText("t", "s", "c");
  device.requestQuit();
  ASSERT_EQ(device.opened.size(), 1u);
  EXPECT_EQ(device.opened[0].action, LinkAction::Edit);
  EXPECT_EQ(device.opened[0].package, "com.farsitel.bazaar");
  ASSERT_EQ(device.shared.size(), 1u);
  EXPECT_EQ(device.shared[0].chooserTitle, "c");
  EXPECT_TRUE(device.quitRequested);
  EXPECT_FALSE(device.deviceId().empty());
}

// ---- audio ---------------------------------------------------------------------------

TEST(SilentAudio, KeepsThePlayerState) {
  SilentAudio audio;
  EXPECT_FALSE(audio.playing());
  audio.playMusic("map", true);
  EXPECT_EQ(audio.track(), "map");
  EXPECT_TRUE(audio.looping());
  audio.setMusicVolume(0.25f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.25f);
  // Volumes are held between 0 and 1: 3.0 becomes 1.0 and -1.0 becomes 0.0.
  audio.setMusicVolume(3.0f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
  audio.setMusicVolume(-1.0f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.0f);
  audio.setMusicMuted(true);
  EXPECT_TRUE(audio.musicMuted());
  EXPECT_TRUE(audio.playing());  // muted music keeps playing silently
  audio.stopMusic();
  EXPECT_FALSE(audio.playing());

  audio.playEffect("jump");
  audio.setEffectsMuted(true);
  // A muted effect is still recorded, with the mute state at the time of its call, so the earlier
  // "jump" stays unmuted in the list.
  audio.playEffect("drop", 0.5f);
  ASSERT_EQ(audio.effects().size(), 2u);
  EXPECT_EQ(audio.effects()[0].name, "jump");
  EXPECT_FALSE(audio.effects()[0].muted);
  EXPECT_TRUE(audio.effects()[1].muted);
  EXPECT_FLOAT_EQ(audio.effects()[1].volume, 0.5f);
}

}  // namespace
}  // namespace kalvor::engine
