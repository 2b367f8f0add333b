#pragma once

// BackKeys: the device back key goes to the top-most screen or popup only.
// Whoever wants it while on screen pushes a handler and keeps the returned
// registration; the latest live registration takes the key, and dropping the
// registration (or destroying its holder) gives it back to the one below.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kalvor {

class BackKeys {
 public:
  using Handler = std::function<void()>;

  struct Entry {
    std::uint64_t id = 0;
    Handler handler;
  };
  using Entries = std::vector<Entry>;

  class Registration {
   public:
    Registration() = default;
    ~Registration() { reset(); }
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    void reset();
    bool active() const;

   private:
    friend class BackKeys;
    std::weak_ptr<Entries> entries_;
    std::uint64_t id_ = 0;
  };

  [[nodiscard]] Registration push(Handler handler);
  // Hands one back press to the top-most handler; false when nobody holds it.
  bool dispatch();
  std::size_t size() const { return entries_->size(); }

 private:
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
  std::uint64_t nextId_ = 1;
};

}  // namespace kalvor
