#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvor::engine {

// A looping music player and a one-shot effects player. Volumes are 0 to 1;
// a muted player keeps playing silently.
class Audio {
 public:
  virtual ~Audio() = default;
  virtual void playMusic(std::string_view track, bool loop = true) = 0;
  virtual void stopMusic() = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual float musicVolume() const = 0;
  virtual void setMusicMuted(bool muted) = 0;
  virtual void playEffect(std::string_view name, float volume = 1.0f) = 0;
  virtual void setEffectsMuted(bool muted) = 0;
};

// Headless backend: plays nothing and keeps the state a player would have.
class SilentAudio final : public Audio {
 public:
  struct Effect {
    std::string name;
    float volume = 1.0f;
    bool muted = false;  // played while the effects player was muted
  };

  void playMusic(std::string_view track, bool loop = true) override;
  void stopMusic() override;
  void setMusicVolume(float volume) override;
  float musicVolume() const override { return volume_; }
  void setMusicMuted(bool muted) override { musicMuted_ = muted; }
  void playEffect(std::string_view name, float volume = 1.0f) override;
  void setEffectsMuted(bool muted) override { effectsMuted_ = muted; }

  const std::string& track() const { return track_; }  // empty when stopped
  bool playing() const { return !track_.empty(); }
  bool looping() const { return loop_; }
  bool musicMuted() const { return musicMuted_; }
  bool effectsMuted() const { return effectsMuted_; }
  const std::vector<Effect>& effects() const { return effects_; }
  void clearEffects() { effects_.clear(); }

 private:
  std::string track_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool musicMuted_ = false;
  bool effectsMuted_ = false;
  std::vector<Effect> effects_;
};

// Volumes outside 0..1 (or not a number) are brought inside.
float clampVolume(float volume);

}  // namespace kalvor::engine
