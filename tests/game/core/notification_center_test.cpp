/*
 * Checks the notification bus: registration by name, delivery in order, and what happens when
 * observers are removed, destroyed or added while a post is under way. Probes write "id:name" into
 * a shared journal, so one comparison covers who was called, for what and in which order. A post
 * walks a copy of the list and skips observers that have been destroyed, then cleans their entries
 * out of the list. Removing the last observer drops the name, while that clean-up leaves an empty
 * list behind, and the log message for an unknown name tells the two apart.
 */
#include "game/core/notification_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"

namespace kalvor {
namespace {

// Records each delivery into a shared journal and can run an action inside its handler.
class Probe : public NotificationObserver {
 public:
  // Holds the journal by reference, so the journal must outlive the probe.
  Probe(std::string id, std::vector<std::string>& journal)
      : id_(std::move(id)), journal_(journal) {}

  // Returns false for a name it does not handle, before anything is recorded, so a passed-over
  // probe leaves no trace in the journal.
  bool OnNotification(const Notification& n) override {
    if (!handles_.empty() && n.name != handles_) return false;
    journal_.push_back(id_ + ":" + n.name);
    // The address is kept to compare identity between observers; the tests do not read through it
    // later.
    seen.push_back(&n);
    if (action) {
      // Runs a copy, so an action that replaces or clears the probe's own action does not destroy
      // the function being executed.
      auto run = action;
      run(n);
    }
    return true;
  }

  std::string handles_;  // empty: every name
  std::function<void(const Notification&)> action;
  std::vector<const Notification*> seen;

 private:
  std::string id_;
  std::vector<std::string>& journal_;
};

// Probes are locals of the test bodies, so they go before these members do: the journal outlives
// its writers, and the center may still hold entries for observers already gone.
class NotificationCenterTest : public ::testing::Test {
 protected:
  NotificationCenter center;
  std::vector<std::string> journal;
  engine::log::Capture log;
};

TEST_F(NotificationCenterTest, UnknownNameLogsAndCallsNothing) {
  Probe a("a", journal);
  // Another name is registered so that the post misses by name and not because the center is
  // empty.
  center.AddObserver(a, "Other");
  center.PostNotification(nullptr, "Never");
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(log.contains("Notify list not found in PostNotification."));
}

TEST_F(NotificationCenterTest, EmptyNamesAreRefusedWithTheirMessages) {
  Probe a("a", journal);
  center.AddObserver(a, "");
  EXPECT_TRUE(log.contains("Null name specified for notification in AddObserver."));
  EXPECT_FALSE(center.HasName(""));
  center.PostNotification(nullptr, "");
  EXPECT_TRUE(log.contains("Null name sent to PostNotification."));
  // The empty name is caught before the lookup, so the message for an unknown name must not
  // follow.
  EXPECT_FALSE(log.contains("Notify list not found"));
  EXPECT_TRUE(journal.empty());
}

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderAndOncePerObserver) {
  Probe a("a", journal), b("b", journal), c("c", journal);
  center.AddObserver(b, "CheckForCorrectAnswer");
  // The extra argument does not keep a from receiving a post whose sender is nullptr.
  center.AddObserver(a, "CheckForCorrectAnswer", &c);
  center.AddObserver(b, "CheckForCorrectAnswer");  // twice: still once
  center.AddObserver(c, "CheckForCorrectAnswer");
  center.PostNotification(nullptr, NotificationsName::CheckForCorrectAnswer);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:CheckForCorrectAnswer", "a:CheckForCorrectAnswer",
                                               "c:CheckForCorrectAnswer"}));
  // Four registrations give three entries. The repeated b is dropped and keeps its first place,
  // ahead of a.
  EXPECT_EQ(center.ObserverCount("CheckForCorrectAnswer"), 3u);
}

TEST_F(NotificationCenterTest, RemovingTheLastObserverDropsTheName) {
  Probe a("a", journal), b("b", journal);
  center.AddObserver(a, "ClearCenterTiles");
  center.AddObserver(b, "ClearCenterTiles");
  center.RemoveObserver(a, "ClearCenterTiles");
  center.RemoveObserver(a, "ClearCenterTiles");  // not listed: nothing happens
  center.RemoveObserver(a, "NoSuchName");
  center.PostNotification(nullptr, "ClearCenterTiles");
  EXPECT_EQ(journal, (std::vector<std::string>{"b:ClearCenterTiles"}));
  // This takes the last entry, so the name goes with it and the next post logs it as unknown.
  center.RemoveObserver(b, "ClearCenterTiles");
  EXPECT_FALSE(center.HasName("ClearCenterTiles"));
  log.clear();
  center.PostNotification(nullptr, "ClearCenterTiles");
  EXPECT_TRUE(log.contains("Notify list not found in PostNotification."));
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(NotificationCenterTest, EveryObserverGetsTheSameNotificationWithItsPayload) {
  Probe a("a", journal), b("b", journal);
  center.AddObserver(a, "SetStarLeaderBoard");
  center.AddObserver(b, "SetStarLeaderBoard");
  int sender = 0;
  std::string seenText;
  a.action = [&](const Notification& n) {
    EXPECT_EQ(n.sender, &sender);
    // A failed ASSERT here leaves only the lambda, not the test; seenText would then stay empty
    // and the comparison at the end would fail.
    ASSERT_NE(n.dataText(), nullptr);
    seenText = *n.dataText();
  };
  center.PostNotification(&sender, NotificationsName::SetStarLeaderBoard,
                          std::string(R"({"leaderboard":[]})"));
  ASSERT_EQ(a.seen.size(), 1u);
  ASSERT_EQ(b.seen.size(), 1u);
  EXPECT_EQ(a.seen[0], b.seen[0]);
  EXPECT_EQ(seenText, R"({"leaderboard":[]})");
}

TEST_F(NotificationCenterTest, PostWithoutDataHasNoPayload) {
  Probe a("a", journal);
  center.AddObserver(a, "EnableEventTriggers");
  // Starts as false, so the test also fails if the handler is never called.
  bool empty = false;
  a.action = [&](const Notification& n) { empty = !n.data.has_value() && n.dataText() == nullptr; };
  center.PostNotification(nullptr, "EnableEventTriggers");
  EXPECT_TRUE(empty);
}

TEST_F(NotificationCenterTest, ObserverWithoutHandlerIsPassedOver) {
  Probe a("a", journal), b("b", journal);
  a.handles_ = "SomethingElse";
  center.AddObserver(a, "DisableEventTriggers");
  center.AddObserver(b, "DisableEventTriggers");
  center.PostNotification(nullptr, "DisableEventTriggers");
  EXPECT_EQ(journal, (std::vector<std::string>{"b:DisableEventTriggers"}));
  // Declining a notification does not unregister the observer; both entries stay.
  EXPECT_EQ(center.ObserverCount("DisableEventTriggers"), 2u);
}

TEST_F(NotificationCenterTest, DestroyedObserverIsSkippedAndRemovedAtNextPost) {
  Probe a("a", journal), c("c", journal);
  auto b = std::make_unique<Probe>("b", journal);
  center.AddObserver(a, "X");
  center.AddObserver(*b, "X");
  center.AddObserver(c, "X");
  center.AddObserver(*b, "Y");
  b.reset();  // never unregistered
  // Destroying an observer leaves its entry in place, so the count includes the dead one until a
  // post of that name.
  EXPECT_EQ(center.ObserverCount("X"), 3u);
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "c:X"}));
  EXPECT_EQ(center.ObserverCount("X"), 2u);
  EXPECT_EQ(center.ObserverCount("Y"), 1u);  // only a post of that name cleans it
  center.PostNotification(nullptr, "Y");
  EXPECT_EQ(center.ObserverCount("Y"), 0u);
  // The emptied list stays: a further post walks it quietly, unlike a removed name.
  EXPECT_TRUE(center.HasName("Y"));
  log.clear();
  center.PostNotification(nullptr, "Y");
  EXPECT_FALSE(log.contains("Notify list not found in PostNotification."));
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "c:X"}));
}

TEST_F(NotificationCenterTest, ObserverDestroyedDuringDeliveryIsNotCalled) {
  Probe a("a", journal);
  auto b = std::make_unique<Probe>("b", journal);
  center.AddObserver(a, "X");
  center.AddObserver(*b, "X");
  // b dies after the walk has begun, so a check made once at the start of the post would be too
  // early; it has to be made just before each delivery.
  a.action = [&](const Notification&) { b.reset(); };
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X"}));
  EXPECT_EQ(center.ObserverCount("X"), 1u);
}

TEST_F(NotificationCenterTest, NewObserverAtADeadObserversAddressIsItsOwn) {
  // Storage reused by a new observer must not count as the old registration.
  alignas(Probe) unsigned char storage[sizeof(Probe)];
  // Placement new puts both probes at the same address in turn, which two heap allocations would
  // not guarantee. It also means that their destructors must be called by hand.
  auto* first = new (storage) Probe("first", journal);
  center.AddObserver(*first, "X");
  first->~Probe();
  auto* second = new (storage) Probe("second", journal);
  center.AddObserver(*second, "X");
  // One dead entry and one live one. If the address alone identified an observer, the second
  // registration would count as a repeat and the list would stay at 1.
  EXPECT_EQ(center.ObserverCount("X"), 2u);
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"second:X"}));
  EXPECT_EQ(center.ObserverCount("X"), 1u);
  second->~Probe();
}

TEST_F(NotificationCenterTest, ChangesDuringDeliveryTakeEffectFromTheNextPost) {
  Probe a("a", journal), b("b", journal), late("late", journal);
  center.AddObserver(a, "X");
  center.AddObserver(b, "X");
  // A removed observer that is still alive is called for the rest of this post, and a new one
  // waits for the next. This differs from a destroyed observer, which is skipped at once.
  a.action = [&](const Notification&) {
    center.RemoveObserver(b, "X");
    center.AddObserver(late, "X");
  };
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "b:X"}));
  journal.clear();
  a.action = nullptr;
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "late:X"}));
}

TEST_F(NotificationCenterTest, RemovingEveryoneDuringDeliveryStillEndsTheWalk) {
  Probe a("a", journal), b("b", journal);
  auto dead = std::make_unique<Probe>("dead", journal);
  center.AddObserver(a, "X");
  center.AddObserver(*dead, "X");
  center.AddObserver(b, "X");
  dead.reset();
  a.action = [&](const Notification&) {
    center.RemoveObserver(a, "X");
    center.RemoveObserver(b, "X");
  };
  center.PostNotification(nullptr, "X");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "b:X"}));
  // The dead entry kept the name listed through the removals; the post's
  // clean-up takes the entry and leaves the name with an empty list.
  EXPECT_TRUE(center.HasName("X"));
  EXPECT_EQ(center.ObserverCount("X"), 0u);
}

TEST_F(NotificationCenterTest, NestedPostIsDeliveredBeforeTheOuterContinues) {
  Probe a("a", journal), b("b", journal);
  a.handles_ = "Outer";
  center.AddObserver(a, "Outer");
  center.AddObserver(b, "Outer");
  center.AddObserver(b, "Inner");
  // The nested post runs inside a's handler, so b hears Inner before its own turn for Outer comes.
  a.action = [&](const Notification&) { center.PostNotification(&a, "Inner"); };
  center.PostNotification(nullptr, "Outer");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Outer", "b:Inner", "b:Outer"}));
}

TEST_F(NotificationCenterTest, NestedPostOfTheSameNameWalksItsOwnCopy) {
  Probe a("a", journal), b("b", journal);
  auto dead = std::make_unique<Probe>("dead", journal);
  center.AddObserver(a, "X");
  center.AddObserver(*dead, "X");
  center.AddObserver(b, "X");
  dead.reset();
  int depth = 0;
  a.action = [&](const Notification&) {
    // Only the first delivery posts again; without the guard, a would call itself without end. The
    // order is outer a, inner a, inner b, outer b. The outer copy still holds the dead entry that
    // the inner post has cleaned from the list, and has to skip it as well.
    if (depth++ == 0) center.PostNotification(&a, "X");
  };
  center.PostNotification(nullptr, "X");
  // The inner post runs to its end (and cleans the list) before the outer goes on.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:X", "a:X", "b:X", "b:X"}));
  EXPECT_EQ(center.ObserverCount("X"), 2u);
}

TEST_F(NotificationCenterTest, CopiedObserverIsNotRegistered) {
  Probe a("a", journal);
  center.AddObserver(a, "X");
  // The copy shares the journal but not the registration, so removing it must leave the entry of a
  // alone.
  Probe copy(a);
  center.RemoveObserver(copy, "X");
  EXPECT_EQ(center.ObserverCount("X"), 1u);
}

// Two parts of the game that never see each other meet on the default bus.
void PostFromTheHintPanel() {
  NotificationCenter::DefaultCenter().PostNotification(nullptr, "CheckForCorrectAnswer");
}

TEST(NotificationCenterDefault, IsOneBusForTheWholeGame) {
  std::vector<std::string> journal;
  Probe board("board", journal);
  NotificationCenter::DefaultCenter().AddObserver(board, "CheckForCorrectAnswer");
  PostFromTheHintPanel();
  EXPECT_EQ(journal, std::vector<std::string>{"board:CheckForCorrectAnswer"});
  // A bus made apart is another bus: its posts never reach the game's observers.
  NotificationCenter apart;
  apart.PostNotification(nullptr, "CheckForCorrectAnswer");
  EXPECT_EQ(journal.size(), 1u);
  // The default bus lives beyond this test, so the local board is taken off it again. The post
  // that follows shows that it is no longer reached.
  NotificationCenter::DefaultCenter().RemoveObserver(board, "CheckForCorrectAnswer");
  PostFromTheHintPanel();
  EXPECT_EQ(journal.size(), 1u);
}

// The default observer form dispatches by name to its handlers.
class Board : public NotificationObserver {
 public:
  // Covers both handler forms, one that takes the notification and one without parameters.
  Board() {
    SetHandler(NotificationsName::CheckForCorrectAnswer, [this](const Notification&) { ++checks; });
    SetHandler(NotificationsName::DisableEventTriggers, [this] { ++disables; });
  }
  int checks = 0;
  int disables = 0;
};

// Calls the observer directly, without a bus. The false for a name without a handler is the same
// answer a probe gives when it declines.
TEST(NotificationObserverHandlers, NamedHandlerRunsAndOtherNamesAreNotHandled) {
  Board board;
  Notification n;
  n.name = "CheckForCorrectAnswer";
  EXPECT_TRUE(board.OnNotification(n));
  n.name = "DisableEventTriggers";
  EXPECT_TRUE(board.OnNotification(n));
  n.name = "ClearCenterTiles";
  EXPECT_FALSE(board.OnNotification(n));
  EXPECT_EQ(board.checks, 1);
  EXPECT_EQ(board.disables, 1);
}

TEST_F(NotificationCenterTest, ASubscriptionUndoesItselfEvenAfterItsObserverWent) {
  Probe a("a", journal);
  {
    NotificationCenter::Subscription s = center.Subscribe(a, "Ping");
    // Moving hands over the duty to unregister: s becomes inactive and undoes nothing, and moved
    // takes the entry off at the end of the block.
    NotificationCenter::Subscription moved = std::move(s);
    EXPECT_FALSE(s.active());
    center.PostNotification(nullptr, "Ping");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Ping"}));
  }
  EXPECT_FALSE(center.HasName("Ping"));
  // An observer gone before its handle: the handle still takes the entry off,
  // and an observer later at the same address keeps its own.
  auto b = std::make_unique<Probe>("b", journal);
  NotificationCenter::Subscription late = center.Subscribe(*b, "Ping");
  b.reset();
  Probe c("c", journal);
  center.AddObserver(c, "Ping");
  // The list holds the dead entry and c at this point, so the count of 1 and the delivery to c
  // show that just the dead one was taken off.
  late.reset();
  EXPECT_EQ(center.ObserverCount("Ping"), 1u);
  center.PostNotification(nullptr, "Ping");
  EXPECT_EQ(journal.back(), "c:Ping");
}

}  // namespace
}  // namespace kalvor
