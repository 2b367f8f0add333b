#pragma once

// The names the subsystems share: stored keys, scene tags, item names and
// asset ids. Every text is matched exactly, with case, spaces and digits.

#include <string_view>

namespace kalvor::TagsAndPrefs {

// Stored keys of the prefs store.
inline constexpr std::string_view profileData = "profileData";
inline constexpr std::string_view inventoryData = "inventoryData";
inline constexpr std::string_view UnbalancedData = "UnbalancedData";
inline constexpr std::string_view serverMessages = "serverMessages";
inline constexpr std::string_view MapData = "MapsAndTowersData";
inline constexpr std::string_view LastActiveMapNumber = "LastActiveMapNumber";
inline constexpr std::string_view ProgressData = "ProgressData";
inline constexpr std::string_view VpUsedHintsData = "VpUsedHintsData";
inline constexpr std::string_view WakpadProgressData = "WakpadProgressData";
// The points whose wins were booked, with their stars: it outlives a lost map record.
inline constexpr std::string_view WonPointsData = "WonPointsData";
inline constexpr std::string_view TutorialProgressData = "TutorialProgressData";
inline constexpr std::string_view LastSavedVersion = "LastSavedVersion";
inline constexpr std::string_view IntroPlayed = "IntroPlayed";
inline constexpr std::string_view MusicStat = "MusicStat";
inline constexpr std::string_view SoundStat = "SoundStat";
inline constexpr std::string_view ThePlayerVoted = "ThePlayerVoted";
inline constexpr std::string_view PendingRewards = "PendingRewards";
// The random part of each reward's allocation key, drawn at its first ask and kept until its
// message is read: a copy of the data folder from before the ask draws its own.
inline constexpr std::string_view RewardAllocationNonces = "RewardAllocationNonces";
// 1 while the game plays on a local profile: the first start could not reach
// the server, so the account is made at a later start that can.
inline constexpr std::string_view LocalProfile = "LocalProfile";

// Scene tags.
inline constexpr std::string_view TopBound = "TopBound";
inline constexpr std::string_view BottomBound = "BotBound";
inline constexpr std::string_view Points = "Points";
inline constexpr std::string_view Door = "Door";
inline constexpr std::string_view Machine = "Machine";

// Item names.
inline constexpr std::string_view Star = "Star";
inline constexpr std::string_view Coin = "Coin";
inline constexpr std::string_view Ticket = "Ticket";
inline constexpr std::string_view NormalDice = "Normal Dice";
inline constexpr std::string_view GoldenDice = "Golden Dice";
inline constexpr std::string_view GoldenPin = "Golden Pin";
inline constexpr std::string_view TotalRolledDice = "Total Rolled Dice";
inline constexpr std::string_view TotalRolledDiceNumber = "Total Rolled Dice Number";
inline constexpr std::string_view GoldenDiceUsed = "GoldenDiceUsed";
inline constexpr std::string_view GoldenPinUsed = "GoldenPinUsed";
inline constexpr std::string_view TicketUsed = "TicketUsed";
inline constexpr std::string_view Hat = "Recruitee";
inline constexpr std::string_view MagicMachine = "Magic Machine";
inline constexpr std::string_view MagicMachineLvl2 = "Magic Machine LV2";
inline constexpr std::string_view MagicMachineLvl3 = "Magic Machine LV3";
inline constexpr std::string_view MagicMachineLvl4 = "Magic Machine LV4";
inline constexpr std::string_view WoodenChest = "Wooden Chest";
inline constexpr std::string_view SilverChest = "Silver Chest";
inline constexpr std::string_view GoldenChest = "Golden Chest";
inline constexpr std::string_view RoyalChest = "Royal Chest";
inline constexpr std::string_view LegendaryChest = "Legendary Chest";

// The source label of item changes made by the tutorial.
inline constexpr std::string_view Tutorial = "Tutorial";

}  // namespace kalvor::TagsAndPrefs

namespace kalvor::AssetIds {

// The asset id of each item, as the default inventory and the server catalogue give it.
inline constexpr int Star = 6946;
inline constexpr int Coin = 6947;
inline constexpr int Ticket = 6948;
inline constexpr int NormalDice = 6951;
inline constexpr int GoldenDice = 6952;
inline constexpr int GoldenPin = 6953;
inline constexpr int TotalRolledDice = 5031;
inline constexpr int TotalRolledDiceNumber = 5027;
inline constexpr int GoldenDiceUsed = 5028;
inline constexpr int GoldenPinUsed = 5029;
inline constexpr int TicketUsed = 5030;
inline constexpr int Hat = 460546;
inline constexpr int MagicMachine = 5035;
inline constexpr int MagicMachineLvl2 = 460276;
inline constexpr int MagicMachineLvl3 = 460310;
inline constexpr int MagicMachineLvl4 = 460375;
inline constexpr int WoodenChest = 11;
inline constexpr int SilverChest = 12;
inline constexpr int GoldenChest = 13;
inline constexpr int RoyalChest = 14;
inline constexpr int LegendaryChest = 15;

}  // namespace kalvor::AssetIds
