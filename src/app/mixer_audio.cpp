/*
 * Plays one music stream and a pool of effects through SDL_mixer. open() brings up the audio
 * subsystem, the decoder and the device in that order, and the destructor takes them down in
 * reverse. Clips are loaded on first use into maps that own them until then. The wanted volumes
 * are stored apart from the mute flags, so unmuting restores the level last asked for.
 */
#include "app/mixer_audio.h"

#include <SDL.h>

#include <cmath>

#include "engine/log.h"

namespace kalvor::app {

namespace {
constexpr int kFrequency = 44100;
// About 23 ms of sound per buffer (1024 / 44100), which adds to the delay before an effect is
// heard.
constexpr int kChunkFrames = 1024;
}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::open(std::filesystem::path clipDir, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound driver: ") + SDL_GetError();
    return nullptr;
  }
  // Ogg Vorbis is the only format the game ships.
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
    error = std::string("no Ogg Vorbis decoder: ") + Mix_GetError();
    // No object exists yet whose destructor could clean up, so each failure here undoes the steps
    // before it by hand.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
    error = std::string("the sound device did not open: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kEffectChannels);
  std::unique_ptr<MixerAudio> audio(new MixerAudio(std::move(clipDir)));
  audio->applyMusicVolume();
  return audio;
}

MixerAudio::~MixerAudio() {
  // Playback stops before the clips are freed, and the clips are freed while the device is still
  // open.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto& [name, m] : musics_)
    if (m) Mix_FreeMusic(m);
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::filesystem::path MixerAudio::fileOf(std::string_view name) const {
  // Names come from the game's own sound set; anything that could leave the
  // clip folder is refused rather than opened.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." ||
      name == "..")
    return {};
  return dir_ / (std::string(name) + ".ogg");
}

Mix_Music* MixerAudio::music(std::string_view name) {
  // A null entry is returned too, so a failed clip is not tried again.
  if (auto it = musics_.find(name); it != musics_.end()) return it->second;
  Mix_Music* m = nullptr;
  const auto file = fileOf(name);
  if (!file.empty()) m = Mix_LoadMUS(file.string().c_str());
  if (!m)
    engine::log::write("audio: no music track \"" + std::string(name) + "\" (" +
                       (file.empty() ? std::string("not a clip name") : Mix_GetError()) + ")");
  musics_.emplace(std::string(name), m);
  return m;
}

Mix_Chunk* MixerAudio::chunk(std::string_view name) {
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  const auto file = fileOf(name);
  if (!file.empty()) c = Mix_LoadWAV(file.string().c_str());
  if (!c)
    engine::log::write("audio: no effect \"" + std::string(name) + "\" (" +
                       (file.empty() ? std::string("not a clip name") : Mix_GetError()) + ")");
  chunks_.emplace(std::string(name), c);
  return c;
}

int MixerAudio::mixerVolume(float volume) {
  // MIX_MAX_VOLUME is 128, so 0.5 becomes 64; values out of range are clamped first.
  return static_cast<int>(std::lround(engine::clampVolume(volume) * MIX_MAX_VOLUME));
}

void MixerAudio::applyMusicVolume() {
  Mix_VolumeMusic(musicMuted_ ? 0 : mixerVolume(musicVolume_));
}

void MixerAudio::playMusic(std::string_view track, bool loop) {
  track_ = track;
  Mix_Music* m = music(track);
  if (!m) {
    // A track that cannot be loaded still ends the previous one, and track_ keeps the name asked
    // for.
    Mix_HaltMusic();
    return;
  }
  // The volume first: a new track never sounds a frame at the old level.
  applyMusicVolume();
  // -1 repeats without end; 1 plays the track once.
  if (Mix_PlayMusic(m, loop ? -1 : 1) != 0)
    engine::log::write("audio: music \"" + track_ + "\" did not start (" + Mix_GetError() + ")");
  applyMusicVolume();
}

void MixerAudio::stopMusic() {
  track_.clear();
  Mix_HaltMusic();
}

void MixerAudio::setMusicVolume(float volume) {
  musicVolume_ = engine::clampVolume(volume);
  applyMusicVolume();
}

void MixerAudio::setMusicMuted(bool muted) {
  // Muted music keeps streaming at volume 0: unmuting resumes where it is.
  musicMuted_ = muted;
  applyMusicVolume();
}

void MixerAudio::playEffect(std::string_view name, float volume) {
  Mix_Chunk* c = chunk(name);
  if (!c) return;
  // A free channel, else the oldest effect gives way.
  int channel = Mix_GroupAvailable(-1);
  // Mix_GroupAvailable gives -1 when all channels are busy; group -1 means every channel.
  if (channel < 0) channel = Mix_GroupOldest(-1);
  // The channel indexes channelVolumes_, so it must stay within the pool.
  if (channel < 0 || channel >= kEffectChannels) return;
  // Kept even while muted, so setEffectsMuted(false) can bring this effect back at its own level.
  channelVolumes_[channel] = engine::clampVolume(volume);
  // Set before the effect starts, since the channel still has the volume of its last one.
  Mix_Volume(channel, effectsMuted_ ? 0 : mixerVolume(channelVolumes_[channel]));
  if (Mix_PlayChannel(channel, c, 0) < 0)
    engine::log::write("audio: effect \"" + std::string(name) + "\" did not start (" +
                       Mix_GetError() + ")");
}

void MixerAudio::setEffectsMuted(bool muted) {
  // Muted effects play on silently, as muted music does.
  effectsMuted_ = muted;
  // Idle channels are set too, which is harmless: playEffect() sets the volume again before each
  // play.
  for (int ch = 0; ch < kEffectChannels; ++ch)
    Mix_Volume(ch, muted ? 0 : mixerVolume(channelVolumes_[ch]));
}

void MixerAudio::preloadEffects(const std::vector<std::string>& names) {
  // The returned pointer is not needed: chunk() keeps the clip, or its failure, in the map.
  for (const std::string& name : names) chunk(name);
}

bool MixerAudio::musicStreaming() const { return Mix_PlayingMusic() != 0; }

int MixerAudio::effectsSounding() const { return Mix_Playing(-1); }

std::string MixerAudio::driverName() const {
  // SDL returns null when no audio driver is running.
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "none";
}

}  // namespace kalvor::app
