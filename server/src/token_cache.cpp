/*
 * Keeps recent token lookups in sharded maps, each behind its own mutex, and stops them outliving
 * a revocation made in this process. On a miss the caller reads the database and offers the result
 * to put() with the generation it took before that read.
 */
#include "token_cache.h"

#include <functional>

namespace kalvor::server {

// The + 1 keeps the limit above zero: 100000 entries give 100000 / 16 + 1 = 6251 per shard.
TokenCache::TokenCache(std::int64_t seconds, std::size_t maxEntries)
    : seconds_(seconds), maxPerShard_(maxEntries / kShards + 1) {}

TokenCache::Shard& TokenCache::shardOf(const std::string& hash) {
  return shards_[std::hash<std::string>{}(hash) % kShards];
}

std::optional<TokenCache::Entry> TokenCache::find(const std::string& hash, std::int64_t now) {
  if (seconds_ <= 0 || revoking_.load(std::memory_order_acquire) > 0) return std::nullopt;
  Shard& s = shardOf(hash);
  std::lock_guard lock(s.mutex);
  auto it = s.map.find(hash);
  if (it == s.map.end()) return std::nullopt;
  // A clock moved back also sends the token to the database.
  if (now >= it->second.checkedAt + seconds_ || now < it->second.checkedAt) {
    s.map.erase(it);
    return std::nullopt;
  }
  return it->second.entry;
}

void TokenCache::put(const std::string& hash, Entry e, std::int64_t now, std::uint64_t generation) {
  if (seconds_ <= 0) return;
  Shard& s = shardOf(hash);
  std::lock_guard lock(s.mutex);
  // Checked under the shard lock, which forgetUser() also takes: an entry read before a
  // revocation is either refused here or erased there.
  if (revoking_.load(std::memory_order_acquire) > 0 ||
      generation_.load(std::memory_order_acquire) != generation)
    return;
  // Expired entries go first. If the shard is still full it is emptied, which costs only new
  // database lookups.
  if (s.map.size() >= maxPerShard_) {
    std::erase_if(s.map, [&](const auto& kv) { return now >= kv.second.checkedAt + seconds_; });
    if (s.map.size() >= maxPerShard_) s.map.clear();
  }
  s.map.insert_or_assign(hash, Cached{e, now});
}

void TokenCache::forgetUser(std::int64_t user) {
  for (Shard& s : shards_) {
    std::lock_guard lock(s.mutex);
    std::erase_if(s.map, [&](const auto& kv) { return kv.second.entry.user == user; });
  }
}

std::size_t TokenCache::size() {
  std::size_t n = 0;
  for (Shard& s : shards_) {
    std::lock_guard lock(s.mutex);
    n += s.map.size();
  }
  return n;
}

TokenCache::Revocation::Revocation(TokenCache& cache, std::int64_t user)
    : cache_(cache), user_(user) {
  cache_.revoking_.fetch_add(1, std::memory_order_acq_rel);
  cache_.generation_.fetch_add(1, std::memory_order_acq_rel);
}

TokenCache::Revocation::~Revocation() {
  // Erasing while revoking_ is still raised lets no put() slip in behind it. The generation moves
  // before the count drops, so a read begun during the transaction is refused later too.
  cache_.forgetUser(user_);
  cache_.generation_.fetch_add(1, std::memory_order_acq_rel);
  cache_.revoking_.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace kalvor::server
