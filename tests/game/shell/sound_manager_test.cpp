/*
 * Tests music fades, muting and sound effects by stepping a loop frame by frame and reading what
 * reached a silent player. The manager drives the audio interface, a counting wrapper records
 * track starts and passes calls on, and the tests inspect the wrapped player. Frame counts follow
 * from the fade speed: at the default ratio the volume moves by 0.1 a second, so a full fade takes
 * 10 s or 600 frames. Changing from one playing track to another fades out, switches at silence
 * and fades in, 1200 frames from full volume to full volume.
 */
#include "game/shell/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/loop/loop.h"

namespace kalvor {
namespace {

// For volumes in the middle of a fade, where many small frame steps add up rounding. End points
// are compared exactly instead, so a fade has to land on its target and not merely near it.
constexpr float kTol = 1e-4f;

// The silent player, with a count of every start of a track: a restarted
// track and one left playing look the same otherwise.
class CountingAudio final : public engine::Audio {
 public:
  // Stores a copy of the name, since a string_view may not outlive the call. A start is recorded
  // even when the same track was already playing.
  void playMusic(std::string_view track, bool loop) override {
    starts.emplace_back(track);
    player.playMusic(track, loop);
  }
  void stopMusic() override { player.stopMusic(); }
  void setMusicVolume(float v) override { player.setMusicVolume(v); }
  float musicVolume() const override { return player.musicVolume(); }
  void setMusicMuted(bool m) override { player.setMusicMuted(m); }
  void playEffect(std::string_view name, float v) override { player.playEffect(name, v); }
  void setEffectsMuted(bool m) override { player.setEffectsMuted(m); }

  // Public so that tests can read the track, looping and effects, which the overrides here don't
  // offer. Calls made directly on it bypass the list of starts.
  engine::SilentAudio player;
  std::vector<std::string> starts;
};

class SoundManagerTest : public ::testing::Test {
 protected:
  // Frames of 1/60 s, as the game runs.
  void frames(int n) { loop.runFrames(n); }
  float musicVolume() const { return audio.musicVolume(); }
  // The stage's track playing at full volume, its fade over.
  void playAtFullVolume(MusicStages stage) {
    // The asserts below are fatal only to this helper: on failure it returns and the calling test
    // goes on. The list of starts is cleared last, so a test sees only the starts that follow its
    // setup.
    sounds->ChangeMusic(stage);
    frames(600);
    ASSERT_FALSE(sounds->fading());
    ASSERT_EQ(musicVolume(), 1.0f);
    audio.starts.clear();
  }

  CountingAudio audio;
  engine::Loop loop;
  // Declared last and so destroyed first, while the loop and the audio it was built with still
  // exist.
  std::unique_ptr<SoundManager> sounds = std::make_unique<SoundManager>(loop, audio);
};

TEST_F(SoundManagerTest, EachStagePlaysItsTrackAndUnknownStagesThePuzzleTrack) {
  const SoundsDB db;
  const std::vector<std::pair<MusicStages, std::string>> cases = {
      {MusicStages::Intro, db.introAudioClip},
      {MusicStages::MainAndStairs, db.mainMenuAudioClip},
      {MusicStages::Map, db.mapAudioClip},
      {MusicStages::Puzzle, db.puzzleAudioClip},
      {static_cast<MusicStages>(7), db.puzzleAudioClip},
  };
  const std::vector<std::string> tracks = db.Tracks();
  for (const auto& [stage, track] : cases) {
    EXPECT_NE(std::find(tracks.begin(), tracks.end(), track), tracks.end()) << track;
    sounds->ChangeMusic(stage);
    // Longer than the 1200 frames of a full fade-out and fade-in, so each stage has settled before
    // the next begins.
    frames(1300);
    EXPECT_EQ(audio.player.track(), track) << static_cast<int>(stage);
    EXPECT_TRUE(audio.player.looping());
    EXPECT_EQ(musicVolume(), 1.0f);
  }
}

// With nothing playing there is no fade-out: the track starts inside the call, at volume 0. Frame
// 599 must still be fading and frame 600 must be done.
TEST_F(SoundManagerTest, FirstStageStartsAtOnceAndFadesInOverTenSeconds) {
  sounds->ChangeMusic(MusicStages::MainAndStairs);
  EXPECT_EQ(audio.player.track(), "main_menu");
  EXPECT_EQ(musicVolume(), 0.0f);
  frames(300);
  EXPECT_NEAR(musicVolume(), 0.5f, kTol);
  frames(299);
  EXPECT_TRUE(sounds->fading());
  frames(1);
  EXPECT_FALSE(sounds->fading());
  EXPECT_EQ(musicVolume(), 1.0f);
}

TEST_F(SoundManagerTest, FullFadeOutTakesTenSecondsAndTheFadeInTenMore) {
  playAtFullVolume(MusicStages::Map);
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(300);
  EXPECT_NEAR(musicVolume(), 0.5f, kTol);
  frames(299);
  EXPECT_EQ(audio.player.track(), "map");
  EXPECT_GT(musicVolume(), 0.0f);
  frames(1);  // ten seconds: silent, and the new track starts
  EXPECT_EQ(musicVolume(), 0.0f);
  EXPECT_EQ(audio.player.track(), "puzzle");
  EXPECT_EQ(sounds->currentTrack(), "puzzle");
  EXPECT_EQ(audio.starts, (std::vector<std::string>{"puzzle"}));
  frames(599);
  EXPECT_TRUE(sounds->fading());
  EXPECT_LT(musicVolume(), 1.0f);
  frames(1);
  EXPECT_FALSE(sounds->fading());
  EXPECT_EQ(musicVolume(), 1.0f);
}

// The ratio is volume per second and not a duration, so a lower target volume shortens the fade.
// The fade-out from 0.8 takes the same 96 frames, with the switch on the last one.
TEST_F(SoundManagerTest, TheRatioAndTheTargetVolumeSetTheFade) {
  sounds->fadeMusicRatio = 0.5f;
  sounds->volume = 0.8f;
  sounds->ChangeMusic(MusicStages::Map);
  frames(96);  // 0.8 / 0.5 = 1.6 s
  EXPECT_FALSE(sounds->fading());
  EXPECT_EQ(musicVolume(), 0.8f);
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(95);
  EXPECT_EQ(audio.player.track(), "map");
  frames(1);
  EXPECT_EQ(audio.player.track(), "puzzle");
}

TEST_F(SoundManagerTest, SameTrackDoesNotFadeAndKeepsPlaying) {
  playAtFullVolume(MusicStages::Map);
  sounds->ChangeMusic(MusicStages::Map);
  EXPECT_FALSE(sounds->fading());
  frames(60);
  EXPECT_EQ(musicVolume(), 1.0f);
  EXPECT_EQ(audio.player.track(), "map");
  EXPECT_TRUE(audio.starts.empty());  // not restarted
}

TEST_F(SoundManagerTest, StageChangeMidFadeGoesOnFromTheCurrentVolume) {
  struct Case {
    int framesBefore;  // into the map-to-puzzle change
    float volumeThen;
    int framesToSilence;  // for the next change, to the main menu
  };
  // Mid fade-out; mid fade-in of the puzzle track.
  const std::vector<Case> cases = {{240, 0.6f, 360}, {600 + 150, 0.25f, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesBefore);
    // A fresh manager for each case; the stop below also clears what the shared player still holds
    // from the case before.
    sounds = std::make_unique<SoundManager>(loop, audio);
    audio.player.stopMusic();
    playAtFullVolume(MusicStages::Map);
    sounds->ChangeMusic(MusicStages::Puzzle);
    frames(c.framesBefore);
    ASSERT_NEAR(musicVolume(), c.volumeThen, kTol);
    // In the second case the puzzle track has already started by now, and that start must not
    // count.
    audio.starts.clear();
    sounds->ChangeMusic(MusicStages::MainAndStairs);
    EXPECT_NEAR(musicVolume(), c.volumeThen, kTol);  // no jump
    frames(1);
    EXPECT_LT(musicVolume(), c.volumeThen);
    // With the single frame before it this makes framesToSilence - 1, one frame short of the
    // switch. The next frame must bring both silence and the new track.
    frames(c.framesToSilence - 2);
    EXPECT_TRUE(audio.starts.empty());
    frames(1);
    EXPECT_EQ(musicVolume(), 0.0f);
    EXPECT_EQ(audio.starts, (std::vector<std::string>{"main_menu"}));
    frames(600);
    EXPECT_EQ(musicVolume(), 1.0f);
    EXPECT_FALSE(sounds->fading());
  }
}

// After 120 frames the volume is 0.8, and the missing 0.2 takes 120 frames to climb back. The
// puzzle track never starts, because the fade-out never reached silence.
TEST_F(SoundManagerTest, BackToTheSameTrackMidFadeOutComesBackUpWithoutASwitch) {
  playAtFullVolume(MusicStages::Map);
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(120);
  ASSERT_NEAR(musicVolume(), 0.8f, kTol);
  sounds->ChangeMusic(MusicStages::Map);
  frames(119);
  EXPECT_TRUE(sounds->fading());
  frames(1);
  EXPECT_FALSE(sounds->fading());
  EXPECT_EQ(musicVolume(), 1.0f);
  EXPECT_EQ(audio.player.track(), "map");
  EXPECT_TRUE(audio.starts.empty());
}

// The stop has its own speed, ten times that of a stage change from full volume: 60 frames in
// place of 600. The player is stopped only on the last frame, so it still plays at frame 59.
TEST_F(SoundManagerTest, StopMusicFadesOutInOneSecondThenStops) {
  playAtFullVolume(MusicStages::Puzzle);
  sounds->StopMusic();
  frames(30);
  EXPECT_NEAR(musicVolume(), 0.5f, kTol);
  frames(29);
  EXPECT_TRUE(audio.player.playing());
  frames(1);
  EXPECT_FALSE(audio.player.playing());
  EXPECT_FALSE(sounds->musicPlaying());
  EXPECT_EQ(musicVolume(), 0.0f);
  EXPECT_FALSE(sounds->fading());

  // The same stage again starts the stopped track and brings it back up.
  sounds->ChangeMusic(MusicStages::Puzzle);
  EXPECT_EQ(audio.player.track(), "puzzle");
  frames(600);
  EXPECT_EQ(musicVolume(), 1.0f);
}

// A stop lasts one second from any volume, so its speed depends on where it begins: from 0.3 it
// reaches 0.15 after 30 frames and 0 after 60.
TEST_F(SoundManagerTest, StopMusicMidFadeInGoesDownFromWhereTheFadeWas) {
  sounds->ChangeMusic(MusicStages::Map);
  frames(180);
  ASSERT_NEAR(musicVolume(), 0.3f, kTol);
  sounds->StopMusic();
  frames(30);
  EXPECT_NEAR(musicVolume(), 0.15f, kTol);
  frames(30);
  EXPECT_FALSE(audio.player.playing());
  EXPECT_EQ(musicVolume(), 0.0f);
  // A stage change during the stop fades in the new track from silence.
  playAtFullVolume(MusicStages::Map);
  sounds->StopMusic();
  frames(30);
  // Replaces the stop at volume 0.5 and goes on down at the stage fade's speed: 0.5 / 0.1 = 5 s,
  // so the switch comes on frame 300.
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(299);
  EXPECT_EQ(audio.player.track(), "map");
  frames(1);
  EXPECT_EQ(audio.player.track(), "puzzle");
  EXPECT_EQ(audio.starts, (std::vector<std::string>{"puzzle"}));
}

// The mute field outranks the two switches in all four combinations. Start() stops what was
// already playing, and later stages neither start a track nor begin a fade.
TEST_F(SoundManagerTest, MuteBlocksStagesAndEffectsWhateverTheSideMenuSays) {
  for (const bool musicOn : {false, true}) {
    for (const bool soundOn : {false, true}) {
      SCOPED_TRACE(testing::Message() << "music " << musicOn << " sound " << soundOn);
      audio.player.playMusic("left over", true);  // what the player held before
      sounds = std::make_unique<SoundManager>(loop, audio);
      sounds->mute = true;
      sounds->Start();
      EXPECT_FALSE(audio.player.playing());
      // The argument is true to mute, hence the negation of musicOn; the same holds for sound
      // below.
      sounds->MuteOrUnmuteMusic(!musicOn);
      sounds->MuteOrUnmuteSound(!soundOn);
      sounds->ChangeMusic(MusicStages::Map);
      sounds->ChangeMusic(MusicStages::Intro);
      frames(1300);
      sounds->PlayJumpSound();
      sounds->PlayOnShotAudio("drop", 0.5f);
      EXPECT_FALSE(audio.player.playing());
      // Under mute, effects don't reach the player at all, whereas those silenced by
      // MuteOrUnmuteSound still do and are listed as muted.
      EXPECT_TRUE(audio.player.effects().empty());
      EXPECT_FALSE(sounds->fading());
    }
  }
}

TEST_F(SoundManagerTest, StartWithoutMuteLeavesTheMusicAlone) {
  audio.player.playMusic("map", true);
  sounds->Start();
  EXPECT_TRUE(audio.player.playing());
}

// Muting leaves the volume and the fade's clock alone. 300 + 450 = 750 frames is 150 past the
// switch, so the volume is 0.25 on unmuting, and the remaining 450 frames bring it to 1.
TEST_F(SoundManagerTest, MutingMusicMidFadeLetsTheFadeGoOnSilently) {
  playAtFullVolume(MusicStages::Map);
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(300);
  sounds->MuteOrUnmuteMusic(true);
  EXPECT_TRUE(audio.player.musicMuted());
  frames(450);  // silence at 600, then a quarter of the fade-in
  EXPECT_EQ(audio.player.track(), "puzzle");
  EXPECT_TRUE(sounds->fading());
  sounds->MuteOrUnmuteMusic(false);
  EXPECT_FALSE(audio.player.musicMuted());
  EXPECT_NEAR(musicVolume(), 0.25f, kTol);  // where the fade is
  frames(450);
  EXPECT_EQ(musicVolume(), 1.0f);
}

// The muted flag is stored with each effect as it is played, so unmuting later does not alter the
// second entry.
TEST_F(SoundManagerTest, EffectsGoToTheEffectsPlayerMutedOrNot) {
  sounds->PlayOnShotAudio("catchCoin", 0.4f);
  sounds->MuteOrUnmuteSound(true);
  sounds->PlayPopupSound();
  sounds->MuteOrUnmuteSound(false);
  sounds->PlayDropSound();
  const auto& played = audio.player.effects();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].name, "catchCoin");
  EXPECT_NEAR(played[0].volume, 0.4f, kTol);
  EXPECT_FALSE(played[0].muted);
  EXPECT_EQ(played[1].name, "popup");
  EXPECT_TRUE(played[1].muted);  // the muted player runs silently
  EXPECT_FALSE(played[2].muted);
}

// Each table row pairs a member function with the clip it must play, so a new sound event needs a
// row here as well as its clip in the database. The size check fails if only one of the two is
// added.
TEST_F(SoundManagerTest, EverySoundEventPlaysItsClipAtFullVolume) {
  using Event = void (SoundManager::*)();
  const std::vector<std::pair<Event, std::string>> cases = {
      {&SoundManager::PlayVocabPassStartMachineSound, "vocabPassStartMachine"},
      {&SoundManager::PlayVocabPassCorrectAnswer, "vocabPassCorrectAnswer"},
      {&SoundManager::PlayVocabPassHintLetter, "vocabPassHintLetter"},
      {&SoundManager::PlayVocabPassHorizontalScrollViewSweep, "vocabPassHorizontalScrollView"},
      {&SoundManager::PlayVocabPassVerticalScrollViewSweep, "vocabPassVerticalScrollView"},
      {&SoundManager::PlayThreeLettersCorrectAnswerAudio, "threeLettersCorrectAudioClip"},
      {&SoundManager::PlayThreeLetterStartMachine, "ThreeLetterStartMachine"},
      {&SoundManager::PlayWakpadStartMachine, "wakpadStartMachine"},
      {&SoundManager::PlayWakpadSpin, "wakpadSpin"},
      {&SoundManager::PlayWakpadCorrectAnswer, "wakpadCorrectAnswer"},
      {&SoundManager::PlayVocabDoorStartMachineSound, "vocabDoorStartMachine"},
      {&SoundManager::PlayVocabDoorCategorySolvedSound, "vocabDoorCategorySolved"},
      {&SoundManager::PlayVocabDoorHintCategorySound, "vocabDoorHintCategory"},
      {&SoundManager::PlayVocabDoorHintCategoryEndSound, "vocabDoorHintCategoryEnd"},
      {&SoundManager::PlayVocabDoorHintPlaceSound, "vocabDoorHintPlace"},
      {&SoundManager::PlaySudokoStartMachineSound, "sudokoStartMachine"},
      {&SoundManager::PlaySudokoCorrectAnswerSound, "sudokoCorrectAnswer"},
      {&SoundManager::PlaySudokoHintLetterSound, "sudokoHintLetter"},
      {&SoundManager::PlaySudokoHintDescriptionSound, "sudokoHintDescription"},
      {&SoundManager::PlayOneStarWinSound, "win_1_Star"},
      {&SoundManager::PlayTreeStarWinSound, "win_3_Star"},
      {&SoundManager::PlayFiveStarWinSound, "win_5_Star"},
      {&SoundManager::PlayAddScoreLoop, "AddScoreLoop"},
      {&SoundManager::PlayAddScoreEndLoop, "AddScoreEndLoop"},
      {&SoundManager::PlayClaimingStar, "StarClaiming"},
      {&SoundManager::PlayJumpSound, "jump"},
      {&SoundManager::PlayMachineOffSound, "MachinesOff"},
      {&SoundManager::PlayDragSound, "drag"},
      {&SoundManager::PlayDropSound, "drop"},
      {&SoundManager::PlayCatchCoinSound, "catchCoin"},
      {&SoundManager::PlayPopupSound, "popup"},
  };
  const std::vector<std::string> effects = SoundsDB{}.Effects();
  // Every clip is one file of the assets: the set lists each once, and the
  // one no event plays is there too.
  EXPECT_EQ(effects.size(), cases.size() + 1);
  // A set drops duplicates, so equal sizes mean that no clip name is listed twice.
  EXPECT_EQ(std::set<std::string>(effects.begin(), effects.end()).size(), effects.size());
  EXPECT_NE(std::find(effects.begin(), effects.end(), "countDown"), effects.end());
  for (const auto& [event, clip] : cases) {
    EXPECT_NE(std::find(effects.begin(), effects.end(), clip), effects.end()) << clip;
    // Empties the list before each event, so that exactly one entry must come from the call below.
    audio.player.clearEffects();
    (sounds.get()->*event)();
    ASSERT_EQ(audio.player.effects().size(), 1u) << clip;
    EXPECT_EQ(audio.player.effects()[0].name, clip);
    EXPECT_EQ(audio.player.effects()[0].volume, 1.0f) << clip;
  }
}

// The clip name is read from the manager's database at the moment of playing, so an edit made
// after construction takes effect.
TEST_F(SoundManagerTest, EffectsFollowTheirEditedClips) {
  sounds->_soundsDb.jump = "hop";
  sounds->PlayJumpSound();
  ASSERT_EQ(audio.player.effects().size(), 1u);
  EXPECT_EQ(audio.player.effects()[0].name, "hop");
}

// The fade is a routine on the loop, which outlives the manager, so destroying the manager has to
// end it. The volume then stays where it was, 0.9 after 60 frames, and the switch to the puzzle
// track never comes.
TEST_F(SoundManagerTest, ADestroyedManagerLeavesNoRunningFade) {
  playAtFullVolume(MusicStages::Map);
  sounds->ChangeMusic(MusicStages::Puzzle);
  frames(60);
  EXPECT_EQ(loop.routines().runningCount(), 1);
  const float volume = musicVolume();
  sounds.reset();
  EXPECT_EQ(loop.routines().runningCount(), 0);
  // Enough frames for a surviving fade to have finished both halves and changed the track.
  frames(1300);
  EXPECT_EQ(musicVolume(), volume);
  EXPECT_EQ(audio.player.track(), "map");
}

}  // namespace
}  // namespace kalvor
