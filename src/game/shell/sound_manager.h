// SoundManager: the background music and every sound effect of the game.
// Music changes stage with a slow fade through silence; effects are one-shot
// clips named after the game event that plays them.
//
// Clip names are plain names the audio service resolves (the front end looks
// them up among the sound assets): the four tracks are "intro", "main_menu",
// "map" and "puzzle"; every effect clip is named like its field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"

namespace kalvor {

// Any value other than Intro, MainAndStairs and Map plays the puzzle track.
enum class MusicStages : int { Intro = 0, MainAndStairs = 1, Map = 2, Puzzle = 3 };

// The set of audio clips.
struct SoundsDB {
  // Tracks.
  std::string mainMenuAudioClip = "main_menu";
  std::string mapAudioClip = "map";
  std::string puzzleAudioClip = "puzzle";
  std::string introAudioClip = "intro";

  // Effects.
  std::string vocabPassStartMachine = "vocabPassStartMachine";
  std::string vocabPassCorrectAnswer = "vocabPassCorrectAnswer";
  std::string vocabPassHintLetter = "vocabPassHintLetter";
  std::string vocabPassHorizontalScrollView = "vocabPassHorizontalScrollView";
  std::string vocabPassVerticalScrollView = "vocabPassVerticalScrollView";
  std::string threeLettersCorrectAudioClip = "threeLettersCorrectAudioClip";
  std::string ThreeLetterStartMachine = "ThreeLetterStartMachine";
  std::string wakpadStartMachine = "wakpadStartMachine";
  std::string wakpadSpin = "wakpadSpin";
  std::string wakpadCorrectAnswer = "wakpadCorrectAnswer";
  std::string vocabDoorStartMachine = "vocabDoorStartMachine";
  std::string vocabDoorCategorySolved = "vocabDoorCategorySolved";
  std::string vocabDoorHintCategory = "vocabDoorHintCategory";
  std::string vocabDoorHintCategoryEnd = "vocabDoorHintCategoryEnd";
  std::string vocabDoorHintPlace = "vocabDoorHintPlace";
  std::string sudokoStartMachine = "sudokoStartMachine";
  std::string sudokoCorrectAnswer = "sudokoCorrectAnswer";
  std::string sudokoHintLetter = "sudokoHintLetter";
  std::string sudokoHintDescription = "sudokoHintDescription";
  std::string win_1_Star = "win_1_Star";
  std::string win_3_Star = "win_3_Star";
  std::string win_5_Star = "win_5_Star";
  std::string AddScoreLoop = "AddScoreLoop";
  std::string AddScoreEndLoop = "AddScoreEndLoop";
  std::string StarClaiming = "StarClaiming";
  std::string jump = "jump";
  std::string MachinesOff = "MachinesOff";
  std::string drag = "drag";
  std::string drop = "drop";
  std::string catchCoin = "catchCoin";
  std::string popup = "popup";
  std::string countDown = "countDown";  // no event plays it yet

  const std::string& TrackOf(MusicStages stage) const;
  // Every clip by kind: what the assets must hold, one file each.
  std::vector<std::string> Tracks() const;
  std::vector<std::string> Effects() const;
};

class SoundManager {
 public:
  // Neither is owned; destroy the manager before the loop. Its fades run
  // under its own token, so destroying the manager ends them.
  SoundManager(engine::Loop& loop, engine::Audio& audio);
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // The start step: with `mute` set the music player is switched off.
  void Start();

  bool mute = false;            // global: no music stage, no effect
  float volume = 1.0f;          // music volume a fade-in ends at
  float fadeMusicRatio = 0.1f;  // music volume change per second while fading
  SoundsDB _soundsDb;

  // Fades out the current track and in the stage's track (nothing with mute).
  void ChangeMusic(MusicStages stage);
  // Fades the music to silence over one second, then stops it.
  void StopMusic();
  // The side menu's switches: a muted player keeps running silently.
  void MuteOrUnmuteMusic(bool mute);
  void MuteOrUnmuteSound(bool mute);
  // One clip once on the effects player, unless `mute`.
  void PlayOnShotAudio(std::string_view clip, float volume);

  void PlayVocabPassStartMachineSound();
  void PlayVocabPassCorrectAnswer();
  void PlayVocabPassHintLetter();
  void PlayVocabPassHorizontalScrollViewSweep();
  void PlayVocabPassVerticalScrollViewSweep();
  void PlayThreeLettersCorrectAnswerAudio();
  void PlayThreeLetterStartMachine();
  void PlayWakpadStartMachine();
  void PlayWakpadSpin();
  void PlayWakpadCorrectAnswer();
  void PlayVocabDoorStartMachineSound();
  void PlayVocabDoorCategorySolvedSound();
  void PlayVocabDoorHintCategorySound();
  void PlayVocabDoorHintCategoryEndSound();
  void PlayVocabDoorHintPlaceSound();
  void PlaySudokoStartMachineSound();
  void PlaySudokoCorrectAnswerSound();
  void PlaySudokoHintLetterSound();
  void PlaySudokoHintDescriptionSound();
  void PlayOneStarWinSound();
  void PlayTreeStarWinSound();
  void PlayFiveStarWinSound();
  void PlayAddScoreLoop();
  void PlayAddScoreEndLoop();
  void PlayClaimingStar();
  void PlayJumpSound();
  void PlayMachineOffSound();
  void PlayDragSound();
  void PlayDropSound();
  void PlayCatchCoinSound();
  void PlayPopupSound();

  // The track on the music player (kept here: the player is not asked), and
  // whether it plays; empty before the first stage.
  const std::string& currentTrack() const { return currentTrack_; }
  bool musicPlaying() const { return musicPlaying_; }
  // A fade (stage change or stop) is running.
  bool fading() const { return fade_.running(); }

 private:
  engine::Routine FadeToTrack(std::string track);
  engine::Routine FadeOutAndStop();
  void StartFade(engine::Routine routine);
  // Frame time of the running frame, in seconds.
  double FrameSeconds() const;

  engine::Loop& loop_;
  engine::Audio& audio_;
  engine::OwnerToken owner_;
  engine::RoutineHandle fade_;
  std::string currentTrack_;
  bool musicPlaying_ = false;
};

}  // namespace kalvor
