// OwnerToken: the life of something that owns routines, tweens and frame
// hooks. When the token is released (or destroyed) everything it owns stops:
// routines are never resumed again, tweens end silently, hooks are dropped.
// Every Node holds one; any other object can hold one as a member.
//
// The frames of routines whose owner went are freed at the end of the frame,
// before destroyed nodes are. Another object that dies in mid-frame while its
// routines keep pointers into it in their locals stops them first
// (RoutineRunner::stopOwner), so those locals go while it still exists.
#pragma once

#include <memory>

namespace kalvor::engine {

class OwnerToken {
 public:
  OwnerToken() : life_(std::make_shared<Life>()) {}
  ~OwnerToken() = default;
  OwnerToken(const OwnerToken&) = delete;
  OwnerToken& operator=(const OwnerToken&) = delete;

  bool alive() const { return life_ != nullptr; }
  // Ends everything owned so far, at once; the token stays released.
  void release() { life_.reset(); }

  // What the runners keep: expires with the token.
  std::weak_ptr<const void> watch() const { return life_; }

 private:
  struct Life {
    char unused = 0;
  };
  std::shared_ptr<Life> life_;
};

}  // namespace kalvor::engine
