#pragma once

// A small publish-and-subscribe bus keyed by event name, for components that
// must not know each other (a board and its hint panel, the request runner and
// the leaderboard popup). Delivery is synchronous, in registration order.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor {

// The fixed event names.
namespace NotificationsName {
inline constexpr std::string_view SetStarLeaderBoard = "SetStarLeaderBoard";
inline constexpr std::string_view SetOtherLeaderBoards = "SetOtherLeaderBoards";
inline constexpr std::string_view CheckForCorrectAnswer = "CheckForCorrectAnswer";
inline constexpr std::string_view ClearCenterTiles = "ClearCenterTiles";
inline constexpr std::string_view DisableEventTriggers = "DisableEventTriggers";
inline constexpr std::string_view EnableEventTriggers = "EnableEventTriggers";
inline constexpr std::string_view SetBoxAsInprogress = "SetBoxAsInprogress";
inline constexpr std::string_view InitialColumn = "InitialColumn";
}  // namespace NotificationsName

// What observers receive. `sender` is only an identity (who posted); `data`
// may be empty. The leaderboard events carry the server's reply as a std::string.
struct Notification {
  const void* sender = nullptr;
  std::string name;
  std::any data;

  // The payload when it is a text, else null.
  const std::string* dataText() const { return std::any_cast<std::string>(&data); }
};

// Anything that observes the bus. An observer that is destroyed without
// unregistering is detected through its liveness token and skipped, so the
// bus never calls a dead object.
class NotificationObserver {
 public:
  NotificationObserver();
  virtual ~NotificationObserver();
  // A copy is a different observer: it gets its own token and no registrations.
  NotificationObserver(const NotificationObserver&);
  NotificationObserver& operator=(const NotificationObserver&);

  // Handles the notification; false when this observer has no handler for the
  // name (the bus then passes it over). The default form dispatches to the
  // handlers given to SetHandler.
  virtual bool OnNotification(const Notification& notification);

 protected:
  void SetHandler(std::string_view name, std::function<void(const Notification&)> handler);
  // A handler that does not look at the notification.
  void SetHandler(std::string_view name, std::function<void()> handler);

 private:
  friend class NotificationCenter;
  std::shared_ptr<int> token_;
  std::map<std::string, std::function<void(const Notification&)>, std::less<>> handlers_;
};

class NotificationCenter {
  struct Entry;

 public:
  // One observer listed for one name, taken off the list when the handle
  // goes (or is reset), whether or not the observer is still alive.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    void reset();
    bool active() const { return center_ != nullptr; }

   private:
    friend class NotificationCenter;
    NotificationCenter* center_ = nullptr;
    std::string name_;
    NotificationObserver* observer_ = nullptr;
    std::weak_ptr<int> token_;
  };

  // The single bus of the game, created on first use; it outlives every scene.
  static NotificationCenter& DefaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  void AddObserver(NotificationObserver& observer, std::string_view name);
  // The sender is accepted and not used.
  void AddObserver(NotificationObserver& observer, std::string_view name, const void* sender);
  void RemoveObserver(NotificationObserver& observer, std::string_view name);
  // AddObserver with a handle that undoes it: the way screens and their parts
  // listen (Screen::observe keeps the handles of a screen).
  [[nodiscard]] Subscription Subscribe(NotificationObserver& observer, std::string_view name);

  void PostNotification(const void* aSender, std::string_view aName);
  void PostNotification(const void* aSender, std::string_view aName, std::any aData);
  void PostNotification(const Notification& aNotification);

  // Observers currently listed for a name (dead ones included until the next post of it).
  std::size_t ObserverCount(std::string_view name) const;
  bool HasName(std::string_view name) const;

 private:
  struct Entry {
    NotificationObserver* observer = nullptr;
    std::weak_ptr<int> token;
    bool alive() const { return !token.expired(); }
    bool is(const NotificationObserver& o) const;
    bool is(const Entry& other) const;
  };

  void Remove(std::string_view name, const Entry& entry);

  std::map<std::string, std::vector<Entry>, std::less<>> notifications_;
};

}  // namespace kalvor
