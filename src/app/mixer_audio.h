#pragma once

#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"

namespace kalvor::app {

// The desktop audio service on SDL_mixer: one looping music stream and a pool
// of effect channels, so several effects sound at once. A clip name is the
// file <clip folder>/<name>.ogg, read on first use and kept.
class MixerAudio final : public engine::Audio {
 public:
  static constexpr int kEffectChannels = 16;

  // Opens the sound device SDL picks (or the one SDL_AUDIODRIVER names).
  // Null, with `error` set, when there is none: the caller plays silently.
  static std::unique_ptr<MixerAudio> open(std::filesystem::path clipDir, std::string& error);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void playMusic(std::string_view track, bool loop = true) override;
  void stopMusic() override;
  void setMusicVolume(float volume) override;
  float musicVolume() const override { return musicVolume_; }
  void setMusicMuted(bool muted) override;
  void playEffect(std::string_view name, float volume = 1.0f) override;
  void setEffectsMuted(bool muted) override;

  // Decodes these effects now, so their first play costs the frame nothing.
  void preloadEffects(const std::vector<std::string>& names);

  // The track asked for last (empty when stopped), and whether SDL_mixer is
  // actually streaming it.
  const std::string& track() const { return track_; }
  bool musicStreaming() const;
  // Effects sounding right now.
  int effectsSounding() const;
  std::string driverName() const;

 private:
  explicit MixerAudio(std::filesystem::path clipDir) : dir_(std::move(clipDir)) {}
  Mix_Music* music(std::string_view name);
  Mix_Chunk* chunk(std::string_view name);
  std::filesystem::path fileOf(std::string_view name) const;
  void applyMusicVolume();
  static int mixerVolume(float volume);

  std::filesystem::path dir_;
  // A clip that failed to load stays null, so its log line comes once.
  std::map<std::string, Mix_Music*, std::less<>> musics_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::vector<float> channelVolumes_ = std::vector<float>(kEffectChannels, 1.0f);
  std::string track_;
  float musicVolume_ = 1.0f;
  bool musicMuted_ = false;
  bool effectsMuted_ = false;
};

}  // namespace kalvor::app
