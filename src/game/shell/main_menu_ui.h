#pragma once

// MainMenuUI: the palace hall the game opens on. The title, the player's name
// plate, the play button, the bazaar (a panel that for now tells the player
// it opens once the game is online), the magic-machine button with its
// sparkles and the profile button. What the buttons lead to belongs to the
// game flow, which hands its actions in.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"
#include "game/shell/screen.h"

namespace kalvor {

namespace ui {
class TextBox;
}

class MainMenuUI : public Screen {
 public:
  struct Actions {
    // account: the name plate, the player's own account (saved under an e-mail).
    std::function<void()> play, machine, profile, account, shopOpened, shopClosed;
    // The code typed in the bazaar's voucher box (ClaimVoucher).
    std::function<void(std::string)> claimVoucher;
  };

  // Builds under `canvasRoot` (the main menu screen layer's root, owned by the
  // game); everything built goes with this screen.
  MainMenuUI(ShellContext context, engine::Node& canvasRoot, Actions actions);
  ~MainMenuUI() override;

  // The user name from the profile.
  void Start();
  // The name plate shows only a name that is not empty.
  void SetUserName(std::string_view name);

  void ShowMachineButton();
  void HideMachineButton();
  // The sparkles over the machine; hidden ones run no tweens.
  void ShowMachineParticles();
  void HideMachineParticles();

  // Pops the bazaar panel in (actions.shopOpened) or out (actions.shopClosed);
  // opening an open panel or closing a closed one does nothing.
  void ShowShopPanel();
  void CloseShopPanel();
  bool shopPanelOpen() const { return shopOpen_; }
  // Empties the voucher box (a code the server took is spent).
  void ClearVoucherCode();

  engine::Node& root() const { return *root_; }
  engine::Node& machineButton() const { return *machineButton_; }

 private:
  void Build();

  Actions actions_;
  engine::Node* root_ = nullptr;
  engine::Node* userName_ = nullptr;
  engine::Node* userNameLabel_ = nullptr;
  engine::Node* machineButton_ = nullptr;
  engine::Node* particles_ = nullptr;
  engine::Node* shopShade_ = nullptr;
  engine::Node* shopPanel_ = nullptr;
  std::vector<engine::Node*> sparkles_;
  std::unique_ptr<ui::TextBox> voucherBox_;
  bool shopOpen_ = false;
  bool particlesRunning_ = false;
};

}  // namespace kalvor
