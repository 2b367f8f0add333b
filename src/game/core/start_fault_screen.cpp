#include "game/core/start_fault_screen.h"

#include "engine/persian_digits.h"
#include "game/core/handy_logger.h"
#include "game/shell/layer_order.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr engine::Color kShade{0.05f, 0.06f, 0.12f, 1};
constexpr engine::Vec2 kTextPosition{540, 1050};
constexpr float kTextWidth = 900;

}  // namespace

StartFaultScreen::StartFaultScreen(ShellContext context, std::string_view message,
                                   const std::vector<std::string>& faults)
    : Screen(context) {
  text_ = std::string(message);
  for (std::size_t i = 0; i < faults.size() && i < kShownFaults; ++i) text_ += "\n" + faults[i];
  if (faults.size() > kShownFaults)
    text_ += "\n… (+" + engine::toPersianDigits(std::to_string(faults.size() - kShownFaults)) + ")";
  HandyLogger::Reference().Log("The game cannot start: " + std::string(message));
  for (const std::string& f : faults) HandyLogger::Reference().Log("  " + f);
  engine::Layer& layer = addLayer("StartFault", engine::Space::Canvas, LayerOrder::StartFault);
  engine::Node& root = addRoot(layer.root(), "StartFault");
  ui::screenFill(root, "StartFaultShade", kShade, /*swallowsTouches=*/true);
  ui::label(root, "StartFaultText", text_, kTextPosition,
            {.fontSize = 44, .color = ui::kIvory, .boxWidth = kTextWidth});
}

}  // namespace kalvor
