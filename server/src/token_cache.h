// Access tokens this process checked in the database a moment ago: SHA-256 hash → (user,
// expiry). It spares authenticated reads their token lookup. The hash is the key, so no token is
// held in the clear.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kalvor::server {

class TokenCache {
 public:
  struct Entry {
    std::int64_t user = 0;
    std::int64_t expiresAt = 0;
  };

  // An entry read from the database at second t answers while now < t + seconds; 0 turns the
  // cache off. That is how long another process's revocation may go unseen here.
  explicit TokenCache(std::int64_t seconds, std::size_t maxEntries = 100000);

  // The entry if it was read recently enough. Expiry is the caller's check, on every hit.
  std::optional<Entry> find(const std::string& hash, std::int64_t now);

  // Taken before the database read; put() keeps the entry only if no revocation began since.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  void put(const std::string& hash, Entry e, std::int64_t now, std::uint64_t generation);

  // Held around the transaction that ends a user's tokens: while it lasts nothing is answered
  // from or stored in the cache, and at its end the user's entries are gone.
  class Revocation {
   public:
    Revocation(TokenCache& cache, std::int64_t user);
    ~Revocation();
    Revocation(const Revocation&) = delete;
    Revocation& operator=(const Revocation&) = delete;

   private:
    TokenCache& cache_;
    std::int64_t user_;
  };

  std::size_t size();

 private:
  struct Cached {
    Entry entry;
    std::int64_t checkedAt = 0;
  };
  // Shards keep 200 worker threads from queueing on one lock.
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Cached> map;
  };
  static constexpr std::size_t kShards = 16;
  Shard& shardOf(const std::string& hash);
  void forgetUser(std::int64_t user);

  std::int64_t seconds_;
  std::size_t maxPerShard_;
  std::array<Shard, kShards> shards_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> revoking_{0};
};

}  // namespace kalvor::server
