/*
 * Names the backup keys of a stored record and sets a text that fails to parse aside under one of
 * them. The reading templates in the header call keepUnreadable first, then ask keepsPreviousCopy
 * whether an older good text may stand in, and report that through logFallback. No state is held
 * here between calls; it lies in the prefs store.
 */
#include "game/records/stored_record.h"

#include "game/core/handy_logger.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"

namespace kalvor::stored {

namespace {
// Enough for a few bad texts in a row; the last slot is reused after that.
constexpr int kMaxCopies = 9;
}  // namespace

engine::PrefsStore* platformPrefs(std::string_view owner) {
  auto* store = platform().prefs;
  if (store == nullptr) {
    HandyLogger::Reference().Log(std::string(owner) + ": no prefs store; nothing is read or kept");
  }
  return store;
}

std::string previousKey(std::string_view key) { return std::string(key) + ".previous"; }

bool keepsPreviousCopy(std::string_view key) {
  // A key missing from this list gets no second chance in readRecord: a damaged text then yields a
  // default-made record.
  for (std::string_view kept :
       {TagsAndPrefs::MapData, TagsAndPrefs::ProgressData, TagsAndPrefs::inventoryData,
        TagsAndPrefs::UnbalancedData, TagsAndPrefs::PendingRewards, TagsAndPrefs::VpUsedHintsData,
        TagsAndPrefs::WakpadProgressData, TagsAndPrefs::WonPointsData})
    if (key == kept) return true;
  return false;
}

void logFallback(std::string_view key) {
  HandyLogger::Reference().Log("Stored \"" + std::string(key) +
                               "\" is damaged; its previous good copy \"" + previousKey(key) +
                               "\" is read instead");
}

std::string unreadableKey(std::string_view key, int copy) {
  std::string out(key);
  out += ".unreadable";
  if (copy > 1) out += "." + std::to_string(copy);
  return out;
}

void keepUnreadable(engine::PrefsStore& prefs, std::string_view key, std::string_view text,
                    std::string_view error, bool secret) {
  std::string backup;
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    backup = unreadableKey(key, copy);
    // Marked before the slot is read or written, so the copy of a secret text lands under a key
    // already marked.
    if (secret) prefs.markSecret(backup);
    if (!prefs.hasKey(backup)) break;
    // Without this check, each further read of the same bad text would use up another slot.
    if (prefs.getString(backup) == text) {
      HandyLogger::Reference().Log("Stored \"" + std::string(key) +
                                   "\" is still unreadable; its copy is in \"" + backup + "\"");
      return;
    }
  }
  // If all nine slots hold other texts, the loop ends with the ninth name in `backup`, and that
  // copy is overwritten.
  const bool kept = prefs.setString(backup, text);
  std::string line = "Stored \"" + std::string(key) + "\" does not parse (" +
                     std::to_string(text.size()) + " bytes)";
  if (!secret) line += ": " + std::string(error);
  line += kept ? "; kept under \"" + backup + "\", starting from a fresh record"
               : "; could not keep a copy under \"" + backup + "\", starting from a fresh record";
  HandyLogger::Reference().Log(line);
}

}  // namespace kalvor::stored
