#pragma once

// UI_MagicMachine: the magic machine (a radio that the server fills with
// coins and dice) as the player sees it. On the main menu: the countdown
// under the machine and the production picture that fills in three stages.
// Its panel: what is ready, the claim, the share text with the player's own
// referral code and the "Recruitee" slider. The requests are the request
// runner's (GetMagicMachineContent); this screen shows what they bring.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/online/magic_machine_data.h"
#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class UI_MagicMachine : public Screen {
 public:
  static constexpr std::string_view kCompleteText = "تکمیل";
  static constexpr std::string_view kReminderChannel = "reminder_channel1";
  static constexpr std::string_view kReminderTitle = "کالور";
  static constexpr std::string_view kReminderBody =
      "رادیوی جادویی کلی سکه و تاس آماده کرده تا دیر نشده بیا تو بازی و برداشت کن";
  static constexpr double kReminderHours = 8;
  static constexpr std::string_view kShareSubject = "بازی کالور";
  static constexpr std::string_view kShareChooser = "Share Via";
  static constexpr std::string_view kBazaarLine = "لینک دانلود از کافه بازار";
  static constexpr std::string_view kMyketLine = "لینک دانلود از مایکت";
  static constexpr std::string_view kSource = "MagicMachine";

  struct Settings {
    std::string shareText = "با کد معرف من وارد کالور شو و هدیه بگیر! کد معرف: ";
    std::string bazaarPage = "https://cafebazaar.ir/app/com.Brantel.Kalvor";
    std::string myketPage = "https://myket.ir/app/com.Brantel.Kalvor";
  };

  // `machineAnchor`: the main menu's machine button; the countdown and the
  // production picture are built beside it, the panel on the popup layer.
  UI_MagicMachine(ShellContext context, engine::Node& machineAnchor, PopupManager& popups,
                  Settings settings);
  UI_MagicMachine(ShellContext context, engine::Node& machineAnchor, PopupManager& popups)
      : UI_MagicMachine(context, machineAnchor, popups, Settings{}) {}
  ~UI_MagicMachine() override;

  MagicMachineData::AvailableData _availableData;
  double _remainingTime = 0;
  double _completeTime = 0;
  bool magicMachineContentShownAtLogin = false;
  std::string shareText;

  void SetTimer(const MagicMachineData::AvailableData& data);
  void ShowAvailableContent(const MagicMachineData::AvailableData& data);
  void OnMachineClicked();
  void OnClaimedButtonClicked();
  void ShowMagicMachineFullPopup();
  void SetProductionImageForTutorial();
  void HidePanel();
  void OnCloseButtonClicked() { HidePanel(); }
  void Reset();
  void ShareText();
  // The whole share text (what ShareText hands to the share sheet).
  std::string BuildShareText() const;

  // What the player sees, for scripts and tests.
  std::string timerText() const;
  // -1: no picture (hidden or still transparent); else the stage 0, 1 or 2.
  int productionStage() const;
  bool panelOpen() const;
  bool claimEnabled() const { return claimEnabled_; }
  // The item texts on the panel: asset id and the count as shown.
  struct ItemText {
    int assetId;
    std::string count;
  };
  std::vector<ItemText> itemTexts() const;
  double recruiteeValue() const { return recruitee_; }

 private:
  struct Impl;
  engine::Routine CountdownRoutine(double startValue);
  engine::Routine PictureRoutine();
  engine::Routine OpenWhenFree();
  void StartCountdown(double seconds);
  void StopRoutines();
  void SetStage(int stage);
  void AddItemText(const MagicMachineData::MagicMachineAsset& asset);
  void ClearItemTexts();
  void SetClaimEnabled(bool on);
  void SetRecruitee(double value);
  void ScheduleReminder();
  void PopIn();

  std::unique_ptr<Impl> impl_;
  bool claimEnabled_ = false;
  double recruitee_ = 0;
  int stage_ = -1;
  engine::RoutineHandle countdown_, picture_, fullPopup_;
};

}  // namespace kalvor
