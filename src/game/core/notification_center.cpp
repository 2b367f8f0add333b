/*
 * Implements the notification bus and the observers and subscription handles that work with it.
 * The bus keeps a list of entries per name, each pairing an observer's address with a weak
 * reference to its token, so it can tell a dead observer without touching it. A post walks a copy
 * of the list, calls the living observers through OnNotification, and afterwards prunes the dead
 * entries it met. Subscribe adds an entry and returns a handle whose reset takes that same entry
 * off again. The code takes no locks.
 */
#include "game/core/notification_center.h"

#include <algorithm>
#include <utility>

#include "game/core/handy_logger.h"

namespace kalvor {

// The number in the token is never read; only the token's identity and lifetime matter.
NotificationObserver::NotificationObserver() : token_(std::make_shared<int>(0)) {}

// Destroying token_ drops its only strong reference, which expires the weak copies held by the bus
// and by handles. Entries are not removed here; a later post or a handle's reset does that.
NotificationObserver::~NotificationObserver() = default;

// The handlers are copied with whatever they captured: one that captured the source's `this` still
// acts on the source, so a copied class must set such handlers again.
NotificationObserver::NotificationObserver(const NotificationObserver& other)
    : token_(std::make_shared<int>(0)), handlers_(other.handlers_) {}

NotificationObserver& NotificationObserver::operator=(const NotificationObserver& other) {
  // Keep our own token: our registrations stay ours.
  handlers_ = other.handlers_;
  return *this;
}

// A name whose stored handler is empty counts as having none, so setting an empty function
// silences that name.
bool NotificationObserver::OnNotification(const Notification& notification) {
  const auto it = handlers_.find(notification.name);
  if (it == handlers_.end() || !it->second) return false;
  // A handler may replace itself while it runs; call a copy.
  const auto handler = it->second;
  handler(notification);
  return true;
}

void NotificationObserver::SetHandler(std::string_view name,
                                      std::function<void(const Notification&)> handler) {
  handlers_[std::string(name)] = std::move(handler);
}

namespace {

// The address alone is not enough: a dead observer's memory may hold a new one.
bool sameToken(const std::weak_ptr<int>& a, const std::weak_ptr<int>& b) {
  // owner_before orders by control block, which still works after the token has expired. Two
  // references that neither precede nor follow each other share one token.
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void NotificationObserver::SetHandler(std::string_view name, std::function<void()> handler) {
  // Wrapping an empty function would give a non-empty lambda that throws std::bad_function_call
  // when run, so the emptiness is passed on instead.
  if (!handler) {
    SetHandler(name, std::function<void(const Notification&)>{});
    return;
  }
  SetHandler(name, [handler = std::move(handler)](const Notification&) { handler(); });
}

bool NotificationCenter::Entry::is(const NotificationObserver& o) const {
  return observer == &o && sameToken(token, o.token_);
}

// Compares stored values only and never follows the observer pointer, so it is usable for
// observers already destroyed.
bool NotificationCenter::Entry::is(const Entry& other) const {
  return observer == other.observer && sameToken(token, other.token);
}

NotificationCenter& NotificationCenter::DefaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::AddObserver(NotificationObserver& observer, std::string_view name) {
  AddObserver(observer, name, nullptr);
}

// Registering the same observer twice for a name keeps one entry, so a post reaches it once.
void NotificationCenter::AddObserver(NotificationObserver& observer, std::string_view name,
                                     const void* /*sender*/) {
  if (name.empty()) {
    HandyLogger::Reference().Log("Null name specified for notification in AddObserver.");
    return;
  }
  // The map compares transparently, so the lookup needs no temporary string; one is built only for
  // a new name.
  auto it = notifications_.find(name);
  if (it == notifications_.end())
    it = notifications_.emplace(std::string(name), std::vector<Entry>{}).first;
  auto& list = it->second;
  // A leftover entry of a dead observer at this same address does not count as present, because
  // its token differs.
  const bool present =
      std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.is(observer); });
  if (!present) list.push_back(Entry{&observer, observer.token_});
}

void NotificationCenter::RemoveObserver(NotificationObserver& observer, std::string_view name) {
  const auto it = notifications_.find(name);
  if (it == notifications_.end()) return;
  auto& list = it->second;
  std::erase_if(list, [&](const Entry& e) { return e.is(observer); });
  if (list.empty()) notifications_.erase(it);
}

void NotificationCenter::Remove(std::string_view name, const Entry& entry) {
  const auto it = notifications_.find(name);
  if (it == notifications_.end()) return;
  auto& list = it->second;
  std::erase_if(list, [&](const Entry& e) { return e.is(entry); });
  if (list.empty()) notifications_.erase(it);
}

// An observer that is already listed gets an active handle without a second entry. Two handles for
// the same observer and name therefore share one entry, and the first to be reset unlists it for
// both.
NotificationCenter::Subscription NotificationCenter::Subscribe(NotificationObserver& observer,
                                                               std::string_view name) {
  Subscription s;
  AddObserver(observer, name);
  // AddObserver has logged the empty name and listed nothing, so the handle stays inactive and its
  // reset does nothing.
  if (name.empty()) return s;
  s.center_ = this;
  s.name_ = std::string(name);
  s.observer_ = &observer;
  s.token_ = observer.token_;
  return s;
}

// Clearing the source's center_ makes its destructor a no-op; otherwise the moved-from handle
// would undo the registration that now belongs here.
NotificationCenter::Subscription::Subscription(Subscription&& other) noexcept
    : center_(std::exchange(other.center_, nullptr)),
      name_(std::move(other.name_)),
      observer_(std::exchange(other.observer_, nullptr)),
      token_(std::move(other.token_)) {}

NotificationCenter::Subscription& NotificationCenter::Subscription::operator=(
    Subscription&& other) noexcept {
  // Without this test a self-move would reset the handle and lose its own registration.
  if (this != &other) {
    // The registration held so far is given up before the new one is taken over.
    reset();
    center_ = std::exchange(other.center_, nullptr);
    name_ = std::move(other.name_);
    observer_ = std::exchange(other.observer_, nullptr);
    token_ = std::move(other.token_);
  }
  return *this;
}

// center_ is cleared first, so a second reset finds null and does nothing. The handle keeps a
// plain pointer to its center, which must therefore outlive it.
void NotificationCenter::Subscription::reset() {
  NotificationCenter* center = std::exchange(center_, nullptr);
  // By address and token: the observer may be gone already.
  if (center) center->Remove(name_, Entry{observer_, token_});
  observer_ = nullptr;
  token_.reset();
}

void NotificationCenter::PostNotification(const void* aSender, std::string_view aName) {
  PostNotification(aSender, aName, std::any{});
}

void NotificationCenter::PostNotification(const void* aSender, std::string_view aName,
                                          std::any aData) {
  Notification notification;
  notification.sender = aSender;
  notification.name = std::string(aName);
  notification.data = std::move(aData);
  PostNotification(notification);
}

// With A, B and C listed and B destroyed, A and C are called in that order and B's entry is erased
// at the end.
void NotificationCenter::PostNotification(const Notification& aNotification) {
  if (aNotification.name.empty()) {
    HandyLogger::Reference().Log("Null name sent to PostNotification.");
    return;
  }
  const auto found = notifications_.find(aNotification.name);
  if (found == notifications_.end()) {
    HandyLogger::Reference().Log("Notify list not found in PostNotification.");
    return;
  }
  // Walk a copy: handlers may add, remove or post; that takes effect from the next post.
  const std::vector<Entry> snapshot = found->second;
  std::vector<Entry> dead;
  for (const Entry& entry : snapshot) {
    // Checked right before each call, so an observer destroyed by an earlier handler of this same
    // post is skipped as well.
    if (!entry.alive()) {
      dead.push_back(entry);
      continue;
    }
    entry.observer->OnNotification(aNotification);
  }
  if (dead.empty()) return;
  // The list may have changed (or gone) during delivery: look it up again.
  const auto it = notifications_.find(aNotification.name);
  if (it == notifications_.end()) return;
  // The name stays listed even when this empties its list (only RemoveObserver
  // drops a name): a later post of it then finds an empty list and says nothing.
  std::erase_if(it->second, [&](const Entry& e) {
    // Matching by token spares an observer that registered during delivery at a dead one's
    // address.
    return std::any_of(dead.begin(), dead.end(), [&](const Entry& d) { return d.is(e); });
  });
}

std::size_t NotificationCenter::ObserverCount(std::string_view name) const {
  const auto it = notifications_.find(name);
  return it == notifications_.end() ? 0 : it->second.size();
}

// Can be true while ObserverCount gives 0, after a post has pruned the last dead entries of a
// name.
bool NotificationCenter::HasName(std::string_view name) const {
  return notifications_.find(name) != notifications_.end();
}

}  // namespace kalvor
