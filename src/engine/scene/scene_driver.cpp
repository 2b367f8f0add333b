/*
 * Turns gestures into a queue of steps, each a wait in frames plus an action, and plays them back
 * through beforeFrame(). A step's wait starts counting only once the step before it has run, so
 * waits add up along the queue. The input steps hold a reference to the scene's Input, so the
 * scene must outlive their playback.
 */
#include "engine/scene/scene_driver.h"

#include "engine/scene/scene.h"

namespace kalvor::engine {

Node* SceneDriver::find(const Scene& scene, std::string_view path) {
  // A lone "#" has no name after it and is looked up as a path.
  if (path.size() > 1 && path.front() == '#') return scene.findByName(path.substr(1));
  return scene.find(path);
}

Node* SceneDriver::touchable(std::string_view path, std::string& why) const {
  Node* node = find(path);
  if (!node) {
    why = "no node matches \"" + std::string(path) + "\"";
    return nullptr;
  }
  if (!node->activeInHierarchy()) {
    why = "\"" + std::string(path) + "\" is not active";
    return nullptr;
  }
  return node;
}

// With moveFrames 4 the pointer goes down at once, moves to 1/4, 2/4, 3/4 and the end on the next
// four frames, and lifts one frame later. With 0 the loop is skipped, so nothing is divided by
// zero and a tap remains.
void SceneDriver::press(Vec2 from, Vec2 to, int moveFrames) {
  Input& input = scene_.input();
  steps_.push_back({0, [&input, from] { input.pointerDown(kPointer, from); }});
  for (int i = 1; i <= moveFrames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(moveFrames);
    const Vec2 p = lerp(from, to, t);
    steps_.push_back({1, [&input, p] { input.pointerMove(kPointer, p); }});
  }
  steps_.push_back({1, [&input, to] { input.pointerUp(kPointer, to); }});
  // One more frame so the release is handled before what comes next.
  steps_.push_back({1, [] {}});
}

void SceneDriver::typeText(std::string text) {
  Input& input = scene_.input();
  steps_.push_back({0, [&input, text = std::move(text)] { input.typeText(text); }});
  steps_.push_back({1, [] {}});
}

void SceneDriver::backspace() {
  Input& input = scene_.input();
  steps_.push_back({0, [&input] { input.pressBackspace(); }});
  steps_.push_back({1, [] {}});
}

void SceneDriver::submit() {
  Input& input = scene_.input();
  steps_.push_back({0, [&input] { input.pressEnter(); }});
  steps_.push_back({1, [] {}});
}

void SceneDriver::back() {
  Input& input = scene_.input();
  steps_.push_back({0, [&input] { input.pressBack(); }});
  steps_.push_back({1, [] {}});
}

void SceneDriver::waitFrames(int frames) {
  if (frames > 0) steps_.push_back({frames, [] {}});
}

void SceneDriver::then(std::function<void()> step) { steps_.push_back({0, std::move(step)}); }

bool SceneDriver::beforeFrame() {
  while (!steps_.empty()) {
    Step& front = steps_.front();
    if (front.framesBefore > 0) {
      --front.framesBefore;
      return true;
    }
    // The step leaves the queue before it runs, because it may itself queue more steps or call
    // clear(), which would destroy a function still executing.
    auto run = std::move(front.run);
    steps_.pop_front();
    if (run) run();
  }
  return false;
}

}  // namespace kalvor::engine
