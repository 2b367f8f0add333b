/*
 * Runs the start on an unreadable store as a small state machine: show the message, ask the server
 * until it answers, offer the recovery, then hand over to the popup. Giving up there leads back to
 * the message and a new round of asking. The routines are started under an owner token that is
 * replaced with each new message, so work begun for one screen does not carry over to the next.
 */
#include "game/core/damaged_store_recovery.h"

#include <optional>

#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/start_fault_screen.h"
#include "game/online/first_entry_popup.h"
#include "game/online/service_manager.h"

namespace kalvor {

namespace {
void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
}  // namespace

DamagedStoreRecovery::DamagedStoreRecovery(ShellContext context, ServiceManager& online,
                                           FirstEntryPopup& popup, std::string reason)
    : context_(context), online_(online), popup_(popup), reason_(std::move(reason)) {}

// The routines reach this object through its pointer, so their token goes before the members they
// use.
DamagedStoreRecovery::~DamagedStoreRecovery() { owner_.reset(); }

void DamagedStoreRecovery::Show() {
  owner_ = std::make_unique<engine::OwnerToken>();
  screen_ = std::make_unique<StartFaultScreen>(context_, StartFaultScreen::kDamagedStoreText,
                                               std::vector<std::string>{reason_});
  engine::PrefsStore& prefs = *context_.services.prefs;
  if (!prefs.canSetDamagedAside()) {
    // Nothing to set aside (the file could not even be made): no recovery to offer.
    Log("Damaged store: it cannot be set aside, so no recovery is offered");
    // No routine is started on this path, so the state stays Offline and no offer appears.
    state_ = State::Offline;
    return;
  }
  state_ = State::Checking;
  screen_->SetNote(kCheckingNote);
  context_.loop.start(AskServer(), *owner_);
}

engine::Routine DamagedStoreRecovery::AskServer() {
  for (;;) {
    // The callback shares ownership of the result, so it can still write there if this routine is
    // already gone. An answer that was never set counts as not reached.
    auto answered = std::make_shared<std::optional<bool>>();
    engine::Routine probe =
        online_.CheckServerConnection([answered](bool reached) { *answered = reached; });
    co_await probe;
    if (answered->value_or(false)) break;
    // Only the first failure logs and changes the note; three failed tries in a row leave one log
    // line, with kRetrySeconds between tries.
    if (state_ != State::Offline) {
      Log("Damaged store: the game server does not answer; the recovery waits for it");
      state_ = State::Offline;
      screen_->SetNote(kOfflineNote);
    }
    engine::Wait wait{kRetrySeconds};
    co_await wait;
  }
  Log("Damaged store: the game server answers; the recovery by e-mail is offered");
  state_ = State::Offered;
  screen_->SetNote(kOfferNote);
  screen_->Offer(kOfferText, [this] { StartRecovery(); });
}

void DamagedStoreRecovery::StartRecovery() {
  // A second tap after the recovery has begun does nothing. If setting the file aside fails, the
  // state stays Offered, so the player can tap again.
  if (state_ != State::Offered) return;
  engine::PrefsStore& prefs = *context_.services.prefs;
  if (!prefs.setDamagedAside()) {
    Log("Damaged store: it could not be set aside; the recovery does not start");
    screen_->SetNote(kSetAsideFailedNote);
    return;
  }
  Log("Damaged store: set aside as " + prefs.recoveryUnderWay() +
      "; the recovery by e-mail starts on a fresh store");
  state_ = State::Recovering;
  // The delayed removal of the screen gets a fresh token. Show() replaces that token, so a removal
  // still pending must not hit the screen Show() builds.
  owner_ = std::make_unique<engine::OwnerToken>();
  // The tap that got here is still being handled by this screen: it goes a frame later.
  context_.loop.start(
      [](DamagedStoreRecovery* self) -> engine::Routine {
        engine::NextFrame frame;
        co_await frame;
        self->screen_.reset();
      }(this),
      *owner_);
  popup_.ShowRecoveryOnly([this] { GiveUp(); });
}

void DamagedStoreRecovery::GiveUp() {
  engine::PrefsStore& prefs = *context_.services.prefs;
  if (prefs.putDamagedBack())
    Log("Damaged store: the recovery is given up; the damaged file is back and the fresh store "
        "dropped");
  else
    Log("Damaged store: the recovery is given up but the damaged file could not be put back; "
        "the next start puts it back");
  // The old message goes before its successor is built. Show() runs whether or not the file was
  // put back, and checks again if a recovery can be offered.
  screen_.reset();
  Show();
}

}  // namespace kalvor
