/*
 * Runs the music with at most one fade at a time and passes effects straight to the audio service.
 * A stage change looks up its track and starts a routine that lowers the volume, swaps the track
 * at silence and raises the volume again; a stop runs another routine that ends by stopping the
 * player. Each routine picks up the player's present volume, while currentTrack_ and musicPlaying_
 * tell the next stage change whether to swap, restart or only bring back the track.
 */
#include "game/shell/sound_manager.h"

#include <algorithm>
#include <utility>

namespace kalvor {

namespace {
// Volumes this close to an end count as there: frame times summed in floating
// point must not add a frame to a ten-second fade.
constexpr double kVolumeTolerance = 1e-6;
// StopMusic's fade takes this long from whatever volume it starts at; stage fades go by
// fadeMusicRatio instead.
constexpr double kStopSeconds = 1.0;
}  // namespace

const std::string& SoundsDB::TrackOf(MusicStages stage) const {
  switch (stage) {
    case MusicStages::Intro:
      return introAudioClip;
    case MusicStages::MainAndStairs:
      return mainMenuAudioClip;
    case MusicStages::Map:
      return mapAudioClip;
    default:
      return puzzleAudioClip;
  }
}

std::vector<std::string> SoundsDB::Tracks() const {
  return {introAudioClip, mainMenuAudioClip, mapAudioClip, puzzleAudioClip};
}

// Written out by hand: a clip field added to the struct must be added here too, or the list no
// longer covers what the assets must hold.
std::vector<std::string> SoundsDB::Effects() const {
  return {vocabPassStartMachine,
          vocabPassCorrectAnswer,
          vocabPassHintLetter,
          vocabPassHorizontalScrollView,
          vocabPassVerticalScrollView,
          threeLettersCorrectAudioClip,
          ThreeLetterStartMachine,
          wakpadStartMachine,
          wakpadSpin,
          wakpadCorrectAnswer,
          vocabDoorStartMachine,
          vocabDoorCategorySolved,
          vocabDoorHintCategory,
          vocabDoorHintCategoryEnd,
          vocabDoorHintPlace,
          sudokoStartMachine,
          sudokoCorrectAnswer,
          sudokoHintLetter,
          sudokoHintDescription,
          win_1_Star,
          win_3_Star,
          win_5_Star,
          AddScoreLoop,
          AddScoreEndLoop,
          StarClaiming,
          jump,
          MachinesOff,
          drag,
          drop,
          catchCoin,
          popup,
          countDown};
}

SoundManager::SoundManager(engine::Loop& loop, engine::Audio& audio) : loop_(loop), audio_(audio) {}

SoundManager::~SoundManager() {
  // The fade's frame points at this manager: free it now, not at frame end.
  loop_.routines().stopOwner(owner_);
  owner_.release();
}

void SoundManager::Start() {
  if (!mute) return;
  // The fade goes before the player is stopped: left running, it would go on setting the volume
  // and could start its track again.
  fade_.stop();
  audio_.stopMusic();
  musicPlaying_ = false;
}

void SoundManager::ChangeMusic(MusicStages stage) {
  if (mute) return;
  StartFade(FadeToTrack(_soundsDb.TrackOf(stage)));
}

// Not held back by `mute`, unlike ChangeMusic: stopping is allowed at any time.
void SoundManager::StopMusic() { StartFade(FadeOutAndStop()); }

void SoundManager::StartFade(engine::Routine routine) {
  // At most one fade: the new one goes on from the volume the old one left.
  fade_.stop();
  fade_ = loop_.start(std::move(routine), owner_);
}

double SoundManager::FrameSeconds() const { return engine::toSeconds(loop_.time().deltaMicros); }

// The track is taken by value so that the routine's frame holds its own copy across the waits.
engine::Routine SoundManager::FadeToTrack(std::string track) {
  // Kept in double for the whole fade; reading the player's float back each frame would add
  // rounding to every step.
  double level = audio_.musicVolume();
  if (track != currentTrack_) {
    // A silent player has nothing to fade out: the first stage starts at once.
    if (musicPlaying_ && fadeMusicRatio > 0) {
      // At a ratio of 0.1, a frame of 0.25 s takes off 0.025, so a fall from 1 to silence lasts 40
      // such frames, or 10 s.
      while (level > kVolumeTolerance) {
        co_await engine::NextFrame{};
        level = std::max(0.0, level - FrameSeconds() * fadeMusicRatio);
        audio_.setMusicVolume(static_cast<float>(level));
      }
    }
    // When the loop above was skipped the volume may still be high, so it is set to zero before
    // the new track starts.
    level = 0;
    audio_.setMusicVolume(0);
    // Changed only here, after the fade-out: if the stage goes back while the old track is still
    // falling, the names match and that track rises again without a restart. Cut short at 0.4, it
    // climbs to 1 in 6 s at a ratio of 0.1.
    currentTrack_ = track;
    audio_.playMusic(track);
    musicPlaying_ = true;
  } else if (!musicPlaying_) {
    // The track was stopped earlier but its name was kept. After a finished StopMusic the volume
    // is 0, so the loop below fades it in.
    audio_.playMusic(track);
    musicPlaying_ = true;
  }
  // The same track left below `volume` (a fade cut short) comes back up too.
  if (fadeMusicRatio > 0) {
    // `volume` is read anew each frame, so a change made during the fade moves its end point.
    while (level < volume - kVolumeTolerance) {
      co_await engine::NextFrame{};
      level = std::min<double>(volume, level + FrameSeconds() * fadeMusicRatio);
      audio_.setMusicVolume(static_cast<float>(level));
    }
  }
  // Lands on the exact value after a loop that ended within the tolerance. It is also a direct
  // jump when the ratio is not positive or the level was already above `volume`.
  audio_.setMusicVolume(volume);
}

engine::Routine SoundManager::FadeOutAndStop() {
  const double from = audio_.musicVolume();
  const engine::Micros total = engine::toMicros(kStopSeconds);
  engine::Micros elapsed = 0;
  while (elapsed < total) {
    co_await engine::NextFrame{};
    // Capped at the total so the last step gives exactly zero. Each step scales the starting
    // volume: from 0.8, a quarter of a second in, 0.75 is left and the volume is 0.6.
    elapsed = std::min(total, elapsed + loop_.time().deltaMicros);
    const double left = 1.0 - static_cast<double>(elapsed) / static_cast<double>(total);
    audio_.setMusicVolume(static_cast<float>(from * left));
  }
  audio_.stopMusic();
  // Reached only if no new fade cut this one short; until then the track counts as playing and a
  // stage change can bring it back up.
  musicPlaying_ = false;
}

// Leaves `mute` and any running fade alone, so stages still change tracks while the music is muted
// here.
void SoundManager::MuteOrUnmuteMusic(bool muted) { audio_.setMusicMuted(muted); }

void SoundManager::MuteOrUnmuteSound(bool muted) { audio_.setEffectsMuted(muted); }

void SoundManager::PlayOnShotAudio(std::string_view clip, float clipVolume) {
  if (mute) return;
  audio_.playEffect(clip, clipVolume);
}

// This and the methods below tie one game event to one clip at volume 1; all go through
// PlayOnShotAudio, so `mute` is tested in one place.
void SoundManager::PlayVocabPassStartMachineSound() {
  PlayOnShotAudio(_soundsDb.vocabPassStartMachine, 1);
}
void SoundManager::PlayVocabPassCorrectAnswer() {
  PlayOnShotAudio(_soundsDb.vocabPassCorrectAnswer, 1);
}
void SoundManager::PlayVocabPassHintLetter() { PlayOnShotAudio(_soundsDb.vocabPassHintLetter, 1); }
void SoundManager::PlayVocabPassHorizontalScrollViewSweep() {
  PlayOnShotAudio(_soundsDb.vocabPassHorizontalScrollView, 1);
}
void SoundManager::PlayVocabPassVerticalScrollViewSweep() {
  PlayOnShotAudio(_soundsDb.vocabPassVerticalScrollView, 1);
}
void SoundManager::PlayThreeLettersCorrectAnswerAudio() {
  PlayOnShotAudio(_soundsDb.threeLettersCorrectAudioClip, 1);
}
void SoundManager::PlayThreeLetterStartMachine() {
  PlayOnShotAudio(_soundsDb.ThreeLetterStartMachine, 1);
}
void SoundManager::PlayWakpadStartMachine() { PlayOnShotAudio(_soundsDb.wakpadStartMachine, 1); }
void SoundManager::PlayWakpadSpin() { PlayOnShotAudio(_soundsDb.wakpadSpin, 1); }
void SoundManager::PlayWakpadCorrectAnswer() { PlayOnShotAudio(_soundsDb.wakpadCorrectAnswer, 1); }
void SoundManager::PlayVocabDoorStartMachineSound() {
  PlayOnShotAudio(_soundsDb.vocabDoorStartMachine, 1);
}
void SoundManager::PlayVocabDoorCategorySolvedSound() {
  PlayOnShotAudio(_soundsDb.vocabDoorCategorySolved, 1);
}
void SoundManager::PlayVocabDoorHintCategorySound() {
  PlayOnShotAudio(_soundsDb.vocabDoorHintCategory, 1);
}
void SoundManager::PlayVocabDoorHintCategoryEndSound() {
  PlayOnShotAudio(_soundsDb.vocabDoorHintCategoryEnd, 1);
}
void SoundManager::PlayVocabDoorHintPlaceSound() {
  PlayOnShotAudio(_soundsDb.vocabDoorHintPlace, 1);
}
void SoundManager::PlaySudokoStartMachineSound() {
  PlayOnShotAudio(_soundsDb.sudokoStartMachine, 1);
}
void SoundManager::PlaySudokoCorrectAnswerSound() {
  PlayOnShotAudio(_soundsDb.sudokoCorrectAnswer, 1);
}
void SoundManager::PlaySudokoHintLetterSound() { PlayOnShotAudio(_soundsDb.sudokoHintLetter, 1); }
void SoundManager::PlaySudokoHintDescriptionSound() {
  PlayOnShotAudio(_soundsDb.sudokoHintDescription, 1);
}
void SoundManager::PlayOneStarWinSound() { PlayOnShotAudio(_soundsDb.win_1_Star, 1); }
void SoundManager::PlayTreeStarWinSound() { PlayOnShotAudio(_soundsDb.win_3_Star, 1); }
void SoundManager::PlayFiveStarWinSound() { PlayOnShotAudio(_soundsDb.win_5_Star, 1); }
// Sent as a one-shot like the rest: no handle is kept here to stop it with.
void SoundManager::PlayAddScoreLoop() { PlayOnShotAudio(_soundsDb.AddScoreLoop, 1); }
void SoundManager::PlayAddScoreEndLoop() { PlayOnShotAudio(_soundsDb.AddScoreEndLoop, 1); }
void SoundManager::PlayClaimingStar() { PlayOnShotAudio(_soundsDb.StarClaiming, 1); }
void SoundManager::PlayJumpSound() { PlayOnShotAudio(_soundsDb.jump, 1); }
void SoundManager::PlayMachineOffSound() { PlayOnShotAudio(_soundsDb.MachinesOff, 1); }
void SoundManager::PlayDragSound() { PlayOnShotAudio(_soundsDb.drag, 1); }
void SoundManager::PlayDropSound() { PlayOnShotAudio(_soundsDb.drop, 1); }
void SoundManager::PlayCatchCoinSound() { PlayOnShotAudio(_soundsDb.catchCoin, 1); }
void SoundManager::PlayPopupSound() { PlayOnShotAudio(_soundsDb.popup, 1); }

}  // namespace kalvor
