/*
 * Hands the last-stair text to the dialog manager with the minister as speaker; a touch on the
 * final tower just writes a log line.
 */
#include "game/palace/end_stair_popup.h"

#include <string>

#include "game/core/handy_logger.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

void EndStairPopup::ShowLastStairDialog() const {
  dialogs_.ShowDialog(Speakers::Minister_Excited, std::string(kLastStairText), true, true, false);
}

void EndStairPopup::OnFinalTowerTouched() const {
  HandyLogger::Reference().Log("Wait For Update or show finish popup");
}

}  // namespace kalvor
