/*
 * Turns the active events into HUD badges and shows the leaderboard popup that a tapped badge asks
 * for. AttachButtons has to run before SetEventInfo, or there are no buttons to fill. A tap leads
 * to GetLeaderBoardsData, which draws the stored reply while its cool-down runs and otherwise
 * sends a request; the reply comes back as a notification, is stored and goes on to FillBoard.
 * Scrolling, rewards and the information box all work on the row list that FillBoard builds and
 * ClearRows empties.
 */
#include "game/online/ui_leader_board.h"

#include <algorithm>

#include "engine/persian_calendar.h"
#include "engine/persian_digits.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/online/account_panels.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/rewards/reward_item.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_indicator.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr float kPanelHeight = 1600;
constexpr Vec2 kBannerSlot{820, 260};
constexpr float kBannerY = 540;
constexpr float kTitleY = 360;
constexpr float kFirstRowY = 250;
constexpr float kRowStep = 118;
constexpr Vec2 kRowSize{820, 108};
// The board's window holds this many rows; the others (the top fifty and the
// player's own row after them) come into it by a drag.
constexpr int kShownRows = 9;
// The top edge lies half a step above the first row's centre: 250 + 59 = 309. Nine steps of 118
// make the window 1062 high, so its lower edge at -753 is half a step below the ninth row's centre
// at -694.
constexpr float kWindowTop = kFirstRowY + kRowStep / 2;
constexpr float kWindowHeight = kRowStep * kShownRows;
// A row leaving the window fades out over half a row (nothing clips the
// popup layer).
constexpr float kFadeRun = kRowStep / 2;
constexpr float kRankX = 340;
constexpr float kNameX = 60;
constexpr float kScoreX = -175;
constexpr float kEventAssetX = -258;
constexpr Vec2 kEventAssetSize{56, 56};
constexpr float kRewardX = -355;
constexpr Vec2 kRewardSize{80, 80};
constexpr Vec2 kInfoSize{50, 50};
constexpr Vec2 kInfoOffset{40, 30};
constexpr Vec2 kInfoBoxSize{360, 300};
constexpr float kInfoLeft = 40;
constexpr Vec2 kInfoPictureSize{70, 70};
constexpr float kInfoEntryStep = 100;

constexpr std::string_view kEventsFailed = " لیست ایونت ها دریافت نشد";
constexpr std::string_view kWaitingText = "در حال دریافت جدول…";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }

// SetButton uses only the difference of two such values, so the epoch does not matter.
std::int64_t Seconds(engine::WallTime t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Gives an empty string when the asset id is not found; callers take an empty name to mean that
// there is no picture to draw.
std::string SpriteOfAsset(int assetId) {
  const auto* a = AssetFinder::FindAssetByID(assetId);
  return a ? RewardItem::SpriteOf(a->name.value_or("")) : std::string();
}

}  // namespace

struct UI_LeaderBoard::Impl {
  explicit Impl(PopupManager& p) : popups(p), group(p) {}
  // A plain reference: the PopupManager must outlive this screen, since the information box is
  // created in its layer.
  PopupManager& popups;
  PopupManager::PanelGroup group;
  PopupManager::Panel* panel = nullptr;
  engine::NodeRef banner, title, list, content, infoBox;
  float scroll = 0;  // how far the rows have been dragged up
  engine::NodeRef waiting;
  int waitingFor = 0;  // the kind whose board is on its way (0: none)
  struct Row {
    RowView view;
    engine::NodeRef node;
  };
  // Index i is row i of the reply, counted from 0; rewards and information taps find their row by
  // this position.
  std::vector<Row> rows;
  // The texts of the open information box, cleared wherever the box is destroyed.
  std::vector<std::string> info;
  bool open = false;
  NotificationCenter::Subscription star, other;
};

// The panel, banner, title and row window are built once here and reused by each opening; the rows
// and the information box come and go.
UI_LeaderBoard::UI_LeaderBoard(ShellContext context, PopupManager& popups)
    : Screen(context), impl_(std::make_unique<Impl>(popups)) {
  Impl& m = *impl_;
  auto& p = account::AddPanel(popups, "LeaderBoardPanel", kPanelHeight, {"", "", {}, ""});
  m.panel = &p;
  m.group.Add(p);
  p.onBack = [this] { CloseLeaderBoard(); };
  engine::Node& root = *p.root.get();
  if (engine::Node* plate = root.find("TitlePlate")) plate->setActive(false);
  m.banner = &root.createChild("LeaderBoardBanner");
  m.banner->setPosition({0, kBannerY});
  ui::picture(root, "BannerFrame", "LeaderBoardBannerFrame",
              {kBannerSlot.x + 40, kBannerSlot.y + 40}, {0, kBannerY});
  m.title = &ui::label(root, "LeaderBoardTitle", "", {0, kTitleY},
                       {.fontSize = 58, .color = ui::kInk, .bold = true});
  // The window the rows scroll in: it takes the drags, a drag that starts
  // on a row or its information button included.
  m.list = &root.createChild("LeaderBoardRows");
  // The node is placed by its centre, so half the height comes off the top edge: 309 - 531 = -222.
  m.list->setPosition({0, kWindowTop - kWindowHeight / 2});
  m.list->setSize({kRowSize.x, kWindowHeight});
  m.list->setHitShape(engine::HitShape::rectangle());
  m.content = &m.list->createChild("LeaderBoardStrip");
  onDrag(*m.list.get(),
         {.begin =
              [this](const engine::PointerEventData&) {
                // The box hangs in the popup layer and not on its row, so it would stay behind
                // when the rows move.
                if (engine::Node* box = impl_->infoBox.get()) box->destroy();
                impl_->info.clear();
              },
          .drag = [this](const engine::PointerEventData& e) { ScrollBy(e.delta.y); }});
  m.waiting = &ui::label(root, "LeaderBoardWaiting", kWaitingText, {0, kWindowTop - kRowStep},
                         {.fontSize = 46, .color = ui::kInk});
  m.waiting->setActive(false);
  onTap(account::AddCloseButton(root, "LeaderBoardClose", kPanelHeight),
        [this](const engine::PointerEventData&) { CloseLeaderBoard(); });
  // Both handlers are set before the subscriptions below, so a notification finds its handler in
  // place.
  SetHandler(NotificationsName::SetStarLeaderBoard,
             [this](const Notification& n) { SetStarLeaderBoard(n); });
  SetHandler(NotificationsName::SetOtherLeaderBoards,
             [this](const Notification& n) { SetOtherLeaderBoards(n); });
  auto& bus = NotificationCenter::DefaultCenter();
  m.star = bus.Subscribe(*this, NotificationsName::SetStarLeaderBoard);
  m.other = bus.Subscribe(*this, NotificationsName::SetOtherLeaderBoards);
}

// The group is released while Impl still exists; members are destroyed after this body.
UI_LeaderBoard::~UI_LeaderBoard() { impl_->group.Release(); }

// Does nothing while the HUD is not registered. A badge that is missing or has no amount label
// leaves its button null, which is why SetEventInfo tests the buttons before using them.
void UI_LeaderBoard::AttachButtons() {
  UI_HUD* hud = registryReady() ? refs().HUD_Manager : nullptr;
  if (!hud) return;
  auto make = [&](int id) -> std::unique_ptr<UI_EventButton> {
    UI_Indicator* badge = hud->indicator(id);
    if (!badge || !badge->_amountText) return nullptr;
    return std::make_unique<UI_EventButton>(
        context(), badge->node(), *badge->_amountText, [this](UI_EventButton& b) {
          // The HUD is looked up again at the time of the tap. What is hidden here is shown again
          // by CloseLeaderBoard.
          UI_HUD* h = refs().HUD_Manager;
          if (h) {
            h->HideAllEvents();
            h->HideTopIndicators();
          }
          GetLeaderBoardsData(b.eventID, b.eventType, b.bannerImageID, b.assetID);
        });
  };
  mainEventButton = make(UI_HUD::kMainEventId);
  weeklyEventButton = make(UI_HUD::kWeeklyEventId);
  sideEventButton_01 = make(UI_HUD::kSideEvent01Id);
  sideEventButton_02 = make(UI_HUD::kSideEvent02Id);
}

// Sorts the events by prnt_id: 1 goes to the main badge and 2 to the weekly one. If several events
// share a kind, each overwrites the same button, so the last one stays on it.
void UI_LeaderBoard::SetEventInfo(const EventInfoData::RootObject& eventData) {
  UI_HUD* hud = registryReady() ? refs().HUD_Manager : nullptr;
  ServiceManager* sm = ServiceManager::refrence;
  // A badge stands for an event of this reply only.
  if (hud)
    for (int badge : {UI_HUD::kMainEventId, UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id,
                      UI_HUD::kSideEvent02Id})
      hud->SetBadgeEvent(badge, false);
  for (const auto& e : eventData.data) {
    if (e.prnt_id == 1) {
      if (mainEventButton) {
        mainEventButton->SetMain(e.id, e.file_icon_id, e.file_pic_id, e.asset_id);
        if (hud) hud->SetBadgeEvent(UI_HUD::kMainEventId, true);
      }
      if (hud) hud->ShowMainEvent();
    } else if (e.prnt_id == 2) {
      // Both times come from the server's reply, so the device's clock plays no part. An end one
      // hour after the current time makes SetButton start from 3600, and the first tick shows
      // 3599.
      const auto current = engine::persianDateTimeFromTexts(
          eventData.jalaliCurrentDate.value_or(""), eventData.timeInMss.value_or(""));
      const auto end = engine::persianDateTimeFromTexts(e.to_date.value_or(""), "");
      // If either text cannot be read, the button keeps its earlier values and the badge stays
      // marked as having no event.
      if (!current || !end) {
        Log("The weekly event's dates do not read: " + eventData.jalaliCurrentDate.value_or("") +
            " / " + e.to_date.value_or(""));
      } else if (weeklyEventButton) {
        weeklyEventButton->SetButton(Seconds(*current), Seconds(*end), e.file_icon_id,
                                     e.file_pic_id, e.id, 2, e.asset_id);
        if (hud) hud->SetBadgeEvent(UI_HUD::kWeeklyEventId, true);
      }
      if (hud) hud->ShowWeeklyEvent();
    } else {
      Log(sideEventButton_01 && sideEventButton_01->eventID == 0
              ? "Show Side event Indicator 1, click on log to set"
              : "Show Side event Indicator 2, click on log to set");
      if (hud) hud->HideSideEvent01();
    }
    // Asked for each event, whatever its kind and whether or not a button took it.
    if (sm) sm->GetEventRewardsInfo(e.id);
  }
}

void UI_LeaderBoard::AddEventRewardsToList(const std::string& data, int id) {
  auto read = engine::parseRecord<EventRewardsData::RootObject>(data);
  if (!read) return;
  // The first non-empty list for an id stays and later ones are ignored. An empty list is not
  // stored, so it cannot block a filled one. Nothing is redrawn here: FillBoard reads the map the
  // next time it runs.
  if (!read->data.empty() && !eventsRewards.count(id)) eventsRewards[id] = std::move(read->data);
}

void UI_LeaderBoard::GetLeaderBoardsData(int id, int _eventType, int bannerID, int assetID) {
  Impl& m = *impl_;
  (void)assetID;  // its picture comes with the rows (the asset's sprite)
  // A banner id of 0 leaves the last picture in place.
  if (ServiceManager* sm = ServiceManager::refrence; sm && bannerID != 0) {
    engine::NodeRef slot = m.banner;
    start(
        sm->ShowServerPicture(PictureFolder::EventsPic, bannerID, [slot](const engine::Image& pic) {
          if (engine::Node* n = slot.get()) {
            n->setImage(std::make_shared<engine::Image>(pic), kBannerSlot);
            n->setColor(engine::Color::white());
          }
        }));
  }
  m.open = true;
  m.group.Show(*m.panel);
  // FillBoard finds the weekly asset picture and the rewards by this id, so it is set before any
  // fill.
  eventIDToShow = id;
  // Every type other than 1 is treated as weekly: 2 stays 2, and a 3 would become 2 as well.
  const int kind = _eventType == 1 ? 1 : 2;
  if (ServiceManager* sm = ServiceManager::refrence) {
    // The first event of this kind gives the title; if there is none, the previous title stays.
    for (const auto& e : sm->eventsInformation.data)
      if (e.prnt_id == kind) {
        ui::setLabelText(*m.title.get(), e.local_name.value_or(""));
        break;
      }
  }
  ClearRows();
  const bool star = kind == 1;
  int& timer = star ? starLeaderBoardTimer : otherLeaderBoardsTimer;
  // While the cool-down runs, the stored reply is drawn and no request goes out. Each kind has its
  // own timer, so opening one board does not hold back the other.
  if (timer > 0) {
    FillBoard(star ? _starLeaderBoard : _otherLeaderBoards, !star);
    return;
  }
  if (ServiceManager* sm = ServiceManager::refrence) {
    // Set before the request goes out, because BoardAnswered compares the answer's kind with it.
    m.waitingFor = kind;
    m.waiting->setActive(true);
    if (star)
      sm->GetTopsLeaderBoard();
    else
      sm->GetWeeklyLeaderBoard();
  }
  (star ? _starLeaderBoard : _otherLeaderBoards) = {};
  // The stored reply was emptied just above, so after a failed request the board stays empty for
  // the cool-down instead of showing old rows.
  start(Cooldown(star));
}

engine::Routine UI_LeaderBoard::Cooldown(bool star) {
  // Refers to the member that GetLeaderBoardsData tests, so this routine must not outlive the
  // screen.
  int& timer = star ? starLeaderBoardTimer : otherLeaderBoardsTimer;
  timer = leaderBoardsCooldown;
  // With the default of 30 the timer reaches 0 after thirty waits, and the next opening sends a
  // request again.
  while (timer > 0) {
    co_await engine::Wait{1};
    --timer;
  }
}

void UI_LeaderBoard::BoardAnswered(bool star) {
  Impl& m = *impl_;
  // An answer of the other kind changes nothing, nor does one that arrives after CloseLeaderBoard
  // has set waitingFor to 0.
  if (m.waitingFor != (star ? 1 : 2)) return;
  m.waitingFor = 0;
  m.waiting->setActive(false);
}

bool UI_LeaderBoard::waiting() const { return impl_->waiting->activeSelf(); }

void UI_LeaderBoard::SetStarLeaderBoard(const Notification& n) {
  // Called before the text is looked at, so that an empty or unreadable answer ends the waiting
  // too.
  BoardAnswered(true);
  const std::string* text = n.dataText();
  if (!text || text->empty()) {
    Log("Show Error On Loading LeaderBoard UI");
    return;
  }
  auto read = engine::parseRecord<LeaderBoardData::RootObject>(*text);
  if (!read) return;
  // Stored even while the popup is closed: an opening during the cool-down draws it from here.
  _starLeaderBoard = std::move(*read);
  if (impl_->open && eventIDToShow != 0) FillBoard(_starLeaderBoard, false);
}

void UI_LeaderBoard::SetOtherLeaderBoards(const Notification& n) {
  BoardAnswered(false);
  const std::string* text = n.dataText();
  if (!text || text->empty()) {
    Log("Show Error On Loading Weekly LeaderBoard UI");
    return;
  }
  auto read = engine::parseRecord<LeaderBoardData::RootObject>(*text);
  if (!read) return;
  _otherLeaderBoards = std::move(*read);
  // The weekly flag makes FillBoard add the event's asset picture and the rewards to the rows.
  if (impl_->open) FillBoard(_otherLeaderBoards, true);
}

// Builds the rows in the reply's order and places them from the top. On the weekly board a second
// pass then hangs the rewards on rows that already exist.
void UI_LeaderBoard::FillBoard(const LeaderBoardData::RootObject& board, bool weekly) {
  Impl& m = *impl_;
  ClearRows();
  // Without an inventory this is 0, and the test against 0 below keeps rows with user id 0 from
  // being marked as the player's own.
  const int own =
      PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
  // Every row of the reply, in its order: the player's own one (after the
  // top fifty when it ranks lower) is reached by scrolling.
  std::vector<const LeaderBoardData::Row*> shown;
  for (const auto& r : board.data) shown.push_back(&r);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& r = *shown[i];
    RowView v;
    v.rank = engine::persianNumber(r.rank);
    const std::string name = r.profile_name.value_or("");
    v.name = name.empty() ? std::string(kNotRegistered) : name;
    v.score = engine::persianNumber(r.cnt);
    v.own = own != 0 && r.user_id == own;
    engine::Node& row = ui::picture(*m.content.get(), "LeaderBoardRow_" + std::to_string(i + 1),
                                    "LeaderBoardRow", kRowSize, {0, RowY(static_cast<int>(i))});
    if (v.own) row.setColor({0, 1, 0, 1});
    ui::label(row, "Rank", v.rank, {kRankX, 0}, {.fontSize = 48, .color = ui::kInk, .bold = true});
    ui::label(row, "Name", v.name, {kNameX, 0}, {.fontSize = 44, .color = ui::kInk});
    ui::label(row, "Score", v.score, {kScoreX, 0},
              {.fontSize = 46, .color = ui::kInk, .bold = true});
    if (weekly) {
      if (ServiceManager* sm = ServiceManager::refrence; sm) {
        for (const auto& e : sm->eventsInformation.data) {
          // The picture is the same on each row: the asset of the event on show.
          if (e.id != eventIDToShow) continue;
          const std::string sprite = SpriteOfAsset(e.asset_id);
          if (!sprite.empty())
            ui::picture(row, "EventAsset", sprite, kEventAssetSize, {kEventAssetX, 0});
        }
      }
    }
    // When the player's own row on the star board has no name, the service is asked to update the
    // profile; the row keeps its placeholder.
    if (v.own && name.empty() && !weekly)
      if (ServiceManager* sm = ServiceManager::refrence) sm->UpdatePlayerProfile();
    m.rows.push_back({v, &row});
  }
  // A new fill starts at the top. The rewards added below are children of the rows, so they need
  // no second placing.
  m.scroll = 0;
  PlaceRows();
  if (!weekly) return;
  Log("Event rewards count : " + std::to_string(eventsRewards.size()));
  for (const auto& [id, list] : eventsRewards) Log("EventRewards key : " + std::to_string(id));
  const auto it = eventsRewards.find(eventIDToShow);
  if (it == eventsRewards.end()) return;
  for (const auto& reward : it->second) {
    // Ranks count from 1 and both ends are included: from_row 2 and to_row 4 reach the indices 1,
    // 2 and 3. Ranks beyond the rows received are skipped.
    for (int rank = reward.from_row; rank <= reward.to_row; ++rank) {
      if (rank < 1 || rank > static_cast<int>(m.rows.size())) continue;
      auto& row = m.rows[static_cast<std::size_t>(rank - 1)];
      row.view.rewardItemId = reward.asset_id;
      row.view.rewardItemAmount = reward.qty;
      engine::Node& node = *row.node.get();
      // If two rewards cover the same rank, the later one replaces the picture and the amount,
      // while the row keeps its one information button.
      if (engine::Node* old = node.find("Reward")) old->destroy();
      const std::string sprite = SpriteOfAsset(reward.asset_id);
      // Without a sprite a bare node takes the name, so the steps after it work the same way in
      // both cases.
      engine::Node& pic = sprite.empty() ? node.createChild("Reward")
                                         : ui::picture(node, "Reward", sprite, kRewardSize);
      pic.setPosition({kRewardX, 0});
      if (!node.find("Info")) {
        engine::Node& info =
            ui::button(node, "Info", "InfoButton", kInfoSize, Vec2{kRewardX, 0} + kInfoOffset);
        // The tap keeps the position and not a pointer, because the row list is emptied and
        // refilled; OnInfoClicked checks the range.
        const int index = rank - 1;
        onTap(info, [this, index](const engine::PointerEventData&) { OnInfoClicked(index); });
      }
    }
  }
}

// Centres go down one step a row: 250, 132, 14 and so on. Scrolling is not included; PlaceRows
// adds it.
float UI_LeaderBoard::RowY(int index) { return kFirstRowY - kRowStep * static_cast<float>(index); }

void UI_LeaderBoard::ScrollBy(float dy) {
  Impl& m = *impl_;
  const float rows = static_cast<float>(m.rows.size());
  // Fifty-one rows give (51 - 9) * 118 = 4956, which brings the last row up to the ninth place at
  // -694. Nine rows or fewer give 0 and do not scroll.
  const float most = std::max(0.0f, (rows - kShownRows) * kRowStep);
  m.scroll = std::clamp(m.scroll + dy, 0.0f, most);
  PlaceRows();
}

void UI_LeaderBoard::PlaceRows() {
  Impl& m = *impl_;
  // Row positions are reckoned from the panel's root, but the strip hangs in the list, which sits
  // at -222. Subtracting the list's position cancels that: at scroll 0 the strip stands at 222.
  if (engine::Node* content = m.content.get())
    content->setPosition({0, m.scroll - m.list->position().y});
  const float top = kFirstRowY;
  const float bottom = RowY(kShownRows - 1);
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    engine::Node* row = m.rows[i].node.get();
    if (!row) continue;
    const float y = RowY(static_cast<int>(i)) + m.scroll;
    // How far the row's centre has passed the first or the ninth place; zero or less means it is
    // between them.
    const float outside = std::max(y - top, bottom - y);
    // Unscrolled, the tenth row is 118 past the end and gets 1 - 2 = -1, so it is switched off.
    // Dragged up by 88.5 it is 29.5 past and half visible.
    const float alpha = outside <= 0 ? 1.0f : 1.0f - outside / kFadeRun;
    row->setActive(alpha > 0);
    row->setAlpha(std::clamp(alpha, 0.0f, 1.0f));
  }
}

float UI_LeaderBoard::scrollOffset() const { return impl_->scroll; }

void UI_LeaderBoard::OnInfoClicked(int index) {
  Impl& m = *impl_;
  // The open box goes before any check, so there is at most one, and a tap that ends early still
  // closes it.
  if (engine::Node* old = m.infoBox.get()) old->destroy();
  m.info.clear();
  if (index < 0 || index >= static_cast<int>(m.rows.size())) return;
  const auto& row = m.rows[static_cast<std::size_t>(index)];
  engine::Node* rowNode = row.node.get();
  if (!rowNode || row.view.rewardItemId == 0) return;
  const auto* asset = AssetFinder::FindAssetByID(row.view.rewardItemId);
  std::vector<std::pair<int, std::string>> entries;
  // A composite asset is listed by its members, each with its percentage over its quantity in
  // Persian digits. If compositeData has no entry for it, or the asset itself is not found, the
  // box opens without entries.
  if (asset && asset->is_composite == 1) {
    const auto* inv = PlayerInventory::refrence;
    if (inv) {
      for (const auto& [key, comp] : inv->compositeData)
        Log("Composite key : " + std::to_string(key));
      Log("rewardInfo id" + std::to_string(asset->id));
      const auto found = inv->compositeData.find(asset->id);
      if (found != inv->compositeData.end()) {
        Log("More rewards info : " + std::to_string(found->second.response.size()));
        for (const auto& member : found->second.response)
          entries.push_back({member.asset_id, engine::persianNumber(member.pecnt) + "%\n" +
                                                  engine::persianNumber(member.qty)});
      }
    }
  } else if (asset) {
    // A single asset makes one entry: 100% over the amount of the row's reward.
    entries.push_back({asset->id, engine::toPersianDigits("100%\n") +
                                      engine::persianNumber(row.view.rewardItemAmount)});
  }
  // As wide as its entries, over the row, moved to the left.
  const float n = static_cast<float>(entries.size());
  // Four entries need 100 * 4 + 60 = 460; up to three fit the minimum width of 360.
  const Vec2 size{std::max(kInfoBoxSize.x, kInfoEntryStep * n + 60), kInfoBoxSize.y};
  engine::Node& box = ui::picture(m.popups.layer().root(), "RewardInfoBox", "Panel", size,
                                  rowNode->canvasRect().center() - Vec2{kInfoLeft, -160});
  box.setHitShape(engine::HitShape::rectangle());
  onTap(box, [this](const engine::PointerEventData&) {
    if (engine::Node* b = impl_->infoBox.get()) b->destroy();
    impl_->info.clear();
  });
  m.infoBox = &box;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Spreads the entries evenly around the centre, from right to left: three stand at 100, 0 and
    // -100.
    const float x = ((n - 1) / 2 - static_cast<float>(i)) * kInfoEntryStep;
    const std::string sprite = SpriteOfAsset(entries[i].first);
    if (!sprite.empty())
      ui::picture(box, "Entry_" + std::to_string(i), sprite, kInfoPictureSize, {x, 50});
    ui::label(box, "EntryText_" + std::to_string(i), entries[i].second, {x, -60},
              {.fontSize = 32, .color = ui::kInk});
    m.info.push_back(entries[i].second);
  }
}

void UI_LeaderBoard::CloseLeaderBoard() {
  Impl& m = *impl_;
  if (UI_HUD* hud = registryReady() ? refs().HUD_Manager : nullptr) {
    hud->ShowTopIndicators();
    hud->ShowAllEvents();
  }
  // From here on a late answer is still stored, but it no longer fills the rows.
  m.open = false;
  m.waitingFor = 0;
  m.waiting->setActive(false);
  m.group.Close();
  // The box is a child of the popup layer's root and not of the panel, so it is destroyed
  // separately.
  if (engine::Node* box = m.infoBox.get()) box->destroy();
  m.info.clear();
  ClearRows();
}

void UI_LeaderBoard::ClearRows() {
  // Nodes are destroyed through their references before the list is emptied, since the list holds
  // the only record of them here; a node already gone is passed over.
  for (auto& r : impl_->rows)
    if (engine::Node* n = r.node.get()) n->destroy();
  impl_->rows.clear();
}

// Returns copies, so a caller's list stays usable after the next ClearRows.
std::vector<UI_LeaderBoard::RowView> UI_LeaderBoard::rows() const {
  std::vector<RowView> out;
  for (const auto& r : impl_->rows) out.push_back(r.view);
  return out;
}

bool UI_LeaderBoard::open() const { return impl_->open; }

std::string UI_LeaderBoard::title() const {
  // Read back from the label, so this is the text on display, including a title kept from an
  // earlier opening.
  const engine::TextContent* t = impl_->title->text();
  return t ? t->text : std::string();
}

std::vector<std::string> UI_LeaderBoard::infoEntries() const { return impl_->info; }

}  // namespace kalvor
