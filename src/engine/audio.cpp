/*
 * Clamps volumes and keeps the music and effect state for the silent backend.
 */
#include "engine/audio.h"

#include <cmath>

namespace kalvor::engine {

float clampVolume(float volume) {
  // NaN needs its own test: comparisons with it are false, so it would otherwise be returned
  // unchanged.
  if (std::isnan(volume) || volume < 0.0f) return 0.0f;
  return volume > 1.0f ? 1.0f : volume;
}

void SilentAudio::playMusic(std::string_view track, bool loop) {
  track_ = track;
  loop_ = loop;
}

void SilentAudio::stopMusic() {
  track_.clear();
  loop_ = false;
}

void SilentAudio::setMusicVolume(float volume) { volume_ = clampVolume(volume); }

void SilentAudio::playEffect(std::string_view name, float volume) {
  effects_.push_back({std::string(name), clampVolume(volume), effectsMuted_});
}

}  // namespace kalvor::engine
