/*
 * Keeps back-key handlers in a shared list: push adds at the end, dispatch calls the last one, and
 * a Registration erases its own entry by id, so registrations may be dropped in any order.
 */
#include "game/shell/back_keys.h"

#include <algorithm>

namespace kalvor {

BackKeys::Registration::Registration(Registration&& other) noexcept { *this = std::move(other); }

BackKeys::Registration& BackKeys::Registration::operator=(Registration&& other) noexcept {
  if (this == &other) return *this;
  reset();
  entries_ = std::move(other.entries_);
  id_ = other.id_;
  other.entries_.reset();
  other.id_ = 0;
  return *this;
}

void BackKeys::Registration::reset() {
  // The weak pointer fails to lock once the BackKeys is gone, so a registration may outlive it.
  if (auto entries = entries_.lock())
    std::erase_if(*entries, [id = id_](const Entry& e) { return e.id == id; });
  entries_.reset();
  id_ = 0;
}

bool BackKeys::Registration::active() const {
  auto entries = entries_.lock();
  return entries && std::any_of(entries->begin(), entries->end(),
                                [id = id_](const Entry& e) { return e.id == id; });
}

BackKeys::Registration BackKeys::push(Handler handler) {
  Registration r;
  r.entries_ = entries_;
  r.id_ = nextId_++;
  entries_->push_back({r.id_, std::move(handler)});
  return r;
}

bool BackKeys::dispatch() {
  if (entries_->empty()) return false;
  // A copy: the handler may close its popup and drop its registration.
  Handler top = entries_->back().handler;
  // An empty handler still uses up the key press.
  if (top) top();
  return true;
}

}  // namespace kalvor
