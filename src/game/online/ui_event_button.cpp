/*
 * Puts an event's icon over a HUD badge, counts down to the event's end in the timer label and
 * hands taps to a callback, with the button itself as argument. SetMain and SetButton store the
 * ids that the callback can read back and fetch the icon; of the two, SetButton alone starts the
 * countdown, which works on the shared _endTime. Until an id other than 0 is set, taps do nothing.
 */
#include "game/online/ui_event_button.h"

#include <memory>

#include "game/online/countdown_text.h"
#include "game/online/service_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {
constexpr engine::Vec2 kIconSize{120, 120};
}

UI_EventButton::UI_EventButton(ShellContext context, engine::Node& badge, engine::Node& timer,
                               std::function<void(UI_EventButton&)> clicked)
    : Screen(context), badge_(&badge), timer_(&timer), clicked_(std::move(clicked)) {
  engine::Node& icon = addRoot(badge, "EventIcon");
  icon_ = &icon;
  icon.setActive(false);
  badge.setHitShape(engine::HitShape::rectangle());
  onTap(badge, [this](const engine::PointerEventData&) { OnClicked(); });
}

void UI_EventButton::LoadIcon(int fileID) {
  ServiceManager* sm = ServiceManager::refrence;
  if (!sm || fileID == 0) return;
  // The callback keeps a node reference and looks it up when the picture arrives, as the node may
  // be gone by then.
  engine::NodeRef icon = icon_;
  start(sm->ShowServerPicture(PictureFolder::EventsPic, fileID, [icon](const engine::Image& pic) {
    engine::Node* n = icon.get();
    if (!n) return;
    n->setImage(std::make_shared<engine::Image>(pic), kIconSize);
    n->setColor(engine::Color::white());
    n->setActive(true);
  }));
}

void UI_EventButton::SetMain(int id, int iconFileID, int bannerID, int assetId) {
  bannerImageID = bannerID;
  assetID = assetId;
  eventID = id;
  eventType = 1;
  LoadIcon(iconFileID);
}

void UI_EventButton::SetButton(std::int64_t currentTime, std::int64_t timeToEnd, int iconFileID,
                               int iconPicID, int id, int type, int assetId) {
  assetID = assetId;
  eventID = id;
  eventType = type;
  LoadIcon(iconFileID);
  bannerImageID = iconPicID;
  _endTime = timeToEnd - currentTime;
  // The earlier countdown has to stop first: two routines would each take seconds off the same
  // _endTime.
  ticks_.stop();
  ticks_ = start(Ticks());
}

engine::Routine UI_EventButton::Ticks() {
  while (true) {
    // Counts before it shows: 3 seconds give 2, 1 and 0, then the routine ends.
    _endTime -= 1;
    if (engine::Node* t = timer_.get()) ui::setLabelText(*t, EventCountdownText(_endTime));
    if (_endTime <= 0) co_return;
    co_await engine::Wait{1};
  }
}

void UI_EventButton::OnClicked() {
  if (eventID == 0) return;  // no event behind this badge
  if (clicked_) clicked_(*this);
}

std::string UI_EventButton::timerText() const {
  const engine::Node* t = timer_.get();
  const engine::TextContent* text = t ? t->text() : nullptr;
  return text ? text->text : std::string();
}

}  // namespace kalvor
