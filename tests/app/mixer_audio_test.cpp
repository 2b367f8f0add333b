/*
 * Runs MixerAudio on SDL drivers that need no sound card and checks it from two sides: its own
 * state, and SDL_mixer's global channels, volumes and loaders. Other tests decode the shipped
 * clips and measure length, loudness and loop seams from the samples. The last one records the
 * mixed output to a file and compares levels before and after an effect starts. Decoding needs an
 * open device because SDL_mixer converts clips to the device's format, so those tests hold a
 * MixerAudio they otherwise hardly use.
 */
#include "app/mixer_audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "game/shell/sound_manager.h"

namespace kalvor::app {
namespace {

const std::filesystem::path kClips = std::filesystem::path(KALVOR_ASSETS_DIR) / "audio";

// The mixer on one of SDL's own drivers: "dummy" mixes into nothing, "disk"
// writes the mixed output to a file.
std::unique_ptr<MixerAudio> openOn(const char* driver) {
  // SDL reads this variable when its audio starts, so it must be set before the open. The last
  // argument replaces a value left by an earlier test.
  setenv("SDL_AUDIODRIVER", driver, 1);
  std::string error;
  auto audio = MixerAudio::open(kClips, error);
  // A fatal ASSERT can't be used in a function that returns a value, so callers assert the pointer
  // again themselves.
  EXPECT_TRUE(audio) << error;
  return audio;
}

TEST(MixerAudioTest, MusicSwitchesTracksLoopsAndKeepsStreamingWhileMuted) {
  auto audio = openOn("dummy");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->driverName(), "dummy");
  audio->setMusicVolume(0.5f);
  audio->playMusic("map");
  EXPECT_EQ(audio->track(), "map");
  EXPECT_TRUE(audio->musicStreaming());
  // Passing -1 asks for the volume without changing it. SDL_mixer's scale ends at 128, so 0.5
  // gives 64.
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);

  audio->setMusicMuted(true);
  EXPECT_TRUE(audio->musicStreaming());  // on, silently
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  // A volume set under the mute is remembered but not applied: the mixer stays at 0, and unmuting
  // brings 0.25 * 128 = 32, not the earlier 64.
  audio->setMusicVolume(0.25f);  // a fade going on under the mute
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0.25f);
  audio->setMusicMuted(false);
  EXPECT_EQ(Mix_VolumeMusic(-1), 32);

  audio->playMusic("puzzle");
  EXPECT_EQ(audio->track(), "puzzle");
  EXPECT_TRUE(audio->musicStreaming());
  audio->stopMusic();
  EXPECT_FALSE(audio->musicStreaming());
  EXPECT_EQ(audio->track(), "");
  audio->playMusic("puzzle");  // a stopped track starts again
  EXPECT_TRUE(audio->musicStreaming());
}

TEST(MixerAudioTest, SeveralEffectsSoundAtOnceAndAMutedPlayerRunsSilently) {
  auto audio = openOn("dummy");
  ASSERT_TRUE(audio);
  audio->playEffect("win_5_Star", 1.0f);
  audio->playEffect("MachinesOff", 0.5f);
  // Two effects are already sounding and a third starts afterwards, so the mute has to reach
  // running channels as well as new ones.
  audio->setEffectsMuted(true);
  audio->playEffect("vocabDoorHintCategory", 1.0f);
  EXPECT_EQ(audio->effectsSounding(), 3);
  std::vector<int> volumes;
  for (int ch = 0; ch < MixerAudio::kEffectChannels; ++ch)
    if (Mix_Playing(ch)) volumes.push_back(Mix_Volume(ch, -1));
  EXPECT_EQ(volumes, (std::vector<int>{0, 0, 0}));

  audio->setEffectsMuted(false);
  volumes.clear();
  for (int ch = 0; ch < MixerAudio::kEffectChannels; ++ch)
    if (Mix_Playing(ch)) volumes.push_back(Mix_Volume(ch, -1));
  // Sorted so the check doesn't depend on which channel each effect was given. Each effect gets
  // its own volume back: 0.5 becomes 64, and the one started under the mute comes up at 128.
  std::sort(volumes.begin(), volumes.end());
  EXPECT_EQ(volumes, (std::vector<int>{64, 128, 128}));

  // More effects than channels: the oldest make way, nothing is refused.
  for (int i = 0; i < MixerAudio::kEffectChannels + 4; ++i) audio->playEffect("drop", 1.0f);
  EXPECT_EQ(audio->effectsSounding(), MixerAudio::kEffectChannels);
}

TEST(MixerAudioTest, AMissingOrStrayClipIsOneLogLineAndNoSound) {
  auto audio = openOn("dummy");
  ASSERT_TRUE(audio);
  // Must exist before the first call that logs, since the counts below are taken from its lines.
  engine::log::Capture log;
  audio->preloadEffects({"noSuchClip", "drop"});
  audio->playEffect("noSuchClip", 1.0f);
  audio->playEffect("noSuchClip", 1.0f);
  // This path would lead back to the real "drop" clip, so its refusal shows that names are checked
  // as names and not merely looked up on disk.
  audio->playEffect("../audio/drop", 1.0f);
  audio->playMusic("no_such_track");
  EXPECT_EQ(audio->effectsSounding(), 0);
  EXPECT_FALSE(audio->musicStreaming());
  // The requested name is kept as the current track even though nothing streams, so track() alone
  // doesn't tell whether music is playing.
  EXPECT_EQ(audio->track(), "no_such_track");
  const auto count = [&](std::string_view text) {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  // One preload and two plays of the same missing clip share a single line: a missing effect is
  // reported once, not at each use.
  EXPECT_EQ(count("audio: no effect \"noSuchClip\""), 1);
  EXPECT_EQ(count("audio: no effect \"../audio/drop\" (not a clip name)"), 1);
  EXPECT_EQ(count("audio: no music track \"no_such_track\""), 1);
}

TEST(MixerAudioTest, ADriverThatCannotOpenIsAnErrorNotACrash) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::string error;
  EXPECT_FALSE(MixerAudio::open(kClips, error));
  EXPECT_NE(error.find("no sound driver"), std::string::npos) << error;
}

// Decoded in the device's format: 16-bit stereo.
struct Decoded {
  // Left and right samples alternate, so one frame is two entries.
  std::vector<std::int16_t> samples;
  std::size_t frames() const { return samples.size() / 2; }
};

// Needs an open mixer, as Mix_LoadWAV converts to its format. A clip that can't be loaded comes
// back with no samples, which callers catch by checking frames().
Decoded decode(const std::string& name) {
  Decoded d;
  Mix_Chunk* c = Mix_LoadWAV((kClips / (name + ".ogg")).string().c_str());
  if (!c) return d;
  const auto* p = reinterpret_cast<const std::int16_t*>(c->abuf);
  // The chunk's length is in bytes, two per sample. The samples are copied out because the chunk
  // is freed on the next line.
  d.samples.assign(p, p + c->alen / 2);
  Mix_FreeChunk(c);
  return d;
}

TEST(MixerAudioTest, EveryClipOfTheSoundSetIsThereAndShort) {
  auto audio = openOn("dummy");
  ASSERT_TRUE(audio);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The result is how many times the device is open, so 1 also shows that no earlier test left a
  // mixer open.
  ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
  ASSERT_EQ(format, AUDIO_S16SYS);
  ASSERT_EQ(channels, 2);
  const SoundsDB db;
  for (const std::string& track : db.Tracks()) {
    Mix_Music* m = Mix_LoadMUS((kClips / (track + ".ogg")).string().c_str());
    ASSERT_TRUE(m) << track << ": " << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(m), MUS_OGG);
    Mix_FreeMusic(m);
  }
  for (const std::string& effect : db.Effects()) {
    const Decoded d = decode(effect);
    ASSERT_GT(d.frames(), 0u) << effect;
    const double seconds = static_cast<double>(d.frames()) / freq;
    EXPECT_LT(seconds, 2.5) << effect;
    // The comparison is by magnitude but the signed sample is returned, hence the abs at each
    // later use. Taking the samples as int keeps abs(-32768) in range.
    const int peak = *std::max_element(d.samples.begin(), d.samples.end(),
                                       [](int a, int b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(peak), 16000) << effect << " is too quiet";
    // Faded at both ends: its first and last millisecond stay far below its
    // peak, so it neither starts nor stops with a click.
    const auto loudest = [&](std::size_t from, std::size_t to) {
      int m = 0;
      for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(int(d.samples[i])));
      return m;
    };
    // 44 frames are about a millisecond at 44100 Hz, times two channels: 88 samples. With a peak
    // of 16800, those at either end must stay below 2100.
    const std::size_t ms = 2 * 44;
    EXPECT_LT(loudest(0, ms), std::abs(peak) / 8) << effect;
    EXPECT_LT(loudest(d.samples.size() - ms, d.samples.size()), std::abs(peak) / 8) << effect;
  }
}

TEST(MixerAudioTest, TracksLoopWithoutAClick) {
  auto audio = openOn("dummy");
  ASSERT_TRUE(audio);
  for (const std::string& track : SoundsDB{}.Tracks()) {
    SCOPED_TRACE(track);
    const Decoded d = decode(track);
    ASSERT_GT(d.frames(), 44100u * 10);
    // The loop the mixer repeats is the whole file.
    Mix_Music* m = Mix_LoadMUS((kClips / (track + ".ogg")).string().c_str());
    ASSERT_TRUE(m);
    // A loop range stored in the file's tags would make this length shorter than the decoded clip,
    // and the seam measured below would then be the wrong one.
    EXPECT_NEAR(Mix_GetMusicLoopLengthTime(m), static_cast<double>(d.frames()) / 44100, 0.001);
    Mix_FreeMusic(m);
    // From the last sample back to the first is a step like those around it:
    // a track cut off mid-note jumps there, twice as far as its neighbours.
    const auto& s = d.samples;
    const std::size_t n = s.size();
    for (std::size_t ch = 0; ch < 2; ++ch) {
      // The largest step between neighbouring frames of one channel, over 63 steps at the start
      // and 63 at the end. It sets how big a jump passes for normal in this track.
      int local = 0;
      for (std::size_t i = 1; i < 64; ++i) {
        local = std::max(local, std::abs(s[2 * i + ch] - s[2 * (i - 1) + ch]));
        local = std::max(local, std::abs(s[n - 2 * i + ch] - s[n - 2 * (i + 1) + ch]));
      }
      // Compares the first frame with the last, which starts at n - 2, within the same channel.
      const int seam = std::abs(s[ch] - s[n - 2 + ch]);
      EXPECT_LE(seam, local) << "channel " << ch;
      // With silence at both ends the seam and the local step would both be 0 and the check above
      // would pass without showing anything.
      EXPECT_GT(local, 0) << "a loop that starts or ends in silence";
    }
  }
}

// Root mean square of 50 ms windows of a 16-bit stereo file, from `from` bytes.
std::vector<double> windowLevels(const std::vector<std::int16_t>& s, std::size_t fromFrame,
                                 std::size_t toFrame) {
  // 50 ms at 44100 Hz, counted in frames.
  constexpr std::size_t kWindow = 2205;
  std::vector<double> out;
  // Counts whole windows only, and stops at the end of the samples if the range runs past them. A
  // range of 22050 frames gives 10 windows.
  for (std::size_t f = fromFrame; f + kWindow <= toFrame && 2 * (f + kWindow) <= s.size();
       f += kWindow) {
    double sum = 0;
    for (std::size_t i = 2 * f; i < 2 * (f + kWindow); ++i) sum += double(s[i]) * s[i];
    // The mean is over both channels, hence twice the window; dividing by 32768 puts full scale at
    // 1.
    out.push_back(std::sqrt(sum / (2 * kWindow)) / 32768.0);
  }
  return out;
}

// The one test on real output and wall-clock time: SDL's disk driver writes
// what the mixer mixed, at the pace a sound card would take it.
TEST(MixerAudioTest, OnRealOutputTheMusicIsAudibleAndAnEffectRisesAboveIt) {
  // The process id keeps test runs going on at the same time from writing to the same file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("kalvor_disk_audio_" + std::to_string(::getpid()) + ".raw");
  std::filesystem::remove(file);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::uintmax_t effectAt = 0;
  {
    // Lives in its own block so the mixer is closed, and the driver done writing, before the file
    // is read back.
    auto audio = openOn("disk");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->driverName(), "disk");
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
    // The frame arithmetic below is written with 44100, so another rate would shift each range.
    ASSERT_EQ(freq, 44100);
    audio->playMusic("main_menu");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // The size of the output so far marks where in the recording the effect is asked for.
    effectAt = std::filesystem::file_size(file);
    audio->playEffect("win_5_Star", 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> s(std::filesystem::file_size(file) / 2);
  in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
  // Removed before the checks that follow, so a failing one doesn't leave the recording behind.
  std::filesystem::remove(file);
  // A frame is 4 bytes, two channels of 2. After 1.2 s at full pace the file holds 211680 bytes,
  // which is frame 52920.
  const std::size_t effectFrame = effectAt / 4;
  ASSERT_GT(effectFrame, 44100u / 2) << "the driver wrote too little before the effect";
  ASSERT_GT(s.size() / 2, effectFrame + 44100 / 2);

  // Leaves out the first 100 ms, where the music starts, and the last 50 ms before the effect.
  // With the effect at frame 52920 this runs from 4410 to 50715, 21 windows.
  auto music = windowLevels(s, 44100 / 10, effectFrame - 44100 / 20);
  auto withEffect = windowLevels(s, effectFrame, effectFrame + 44100 / 2);
  ASSERT_GE(music.size(), 5u);
  ASSERT_GE(withEffect.size(), 5u);
  std::sort(music.begin(), music.end());
  // The median stands for the music's usual level, so a few quiet or loud windows don't decide the
  // audibility check.
  const double musicMedian = music[music.size() / 2];
  const double musicLoudest = music.back();
  const double effectLoudest = *std::max_element(withEffect.begin(), withEffect.end());
  // -40 dBFS and up is music a player hears; the effect stands out over it.
  RecordProperty("music_median_rms", std::to_string(musicMedian));
  RecordProperty("music_loudest_rms", std::to_string(musicLoudest));
  RecordProperty("effect_loudest_rms", std::to_string(effectLoudest));
  EXPECT_GT(musicMedian, 0.01);
  // Measured against the loudest music window, not the median, so an ordinary swell in the music
  // can't pass for the effect: a loudest window of 0.1 asks for more than 0.15.
  EXPECT_GT(effectLoudest, 1.5 * musicLoudest)
      << "music " << musicLoudest << ", with the effect " << effectLoudest;
}

}  // namespace
}  // namespace kalvor::app
