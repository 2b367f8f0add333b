#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/random.h"
#include "engine/scene/scene.h"

namespace {

using namespace kalvor::engine;

// One frame of the loop with 1,000 node tweens running (moves, fades, scales
// and shakes on nodes of a canvas layer). Endless loops keep the count steady.
void BM_LoopStepWith1000Tweens(benchmark::State& state) {
  SeededRandom random(1);
  Scene scene;
  Loop loop(&scene, &random);
  Node& root = scene.addLayer("UI", Space::Canvas, 0).root();
  for (int i = 0; i < 250; ++i) {
    Node& panel = root.createChild("panel");
    Node& n = panel.createChild("item");
    n.setSprite("tile", {100, 100});
    loop.tweens().moveLocal(n, {500, 900}, 1.0).setLoops(-1, LoopMode::Yoyo);
    loop.tweens().fade(n, 0, 0.7).setLoops(-1, LoopMode::Yoyo);
    loop.tweens().scale(n, 1.5f, 0.5).setEase(Ease::OutBack).setLoops(-1, LoopMode::Yoyo);
    loop.tweens().shakeScale(n, 0.3, {0.15f, 0.15f}, 40, 90).setLoops(-1);
  }
  loop.step(kFrame60);
  for (auto _ : state) loop.step(kFrame60);
  state.counters["tweens"] = loop.tweens().activeCount();
}
BENCHMARK(BM_LoopStepWith1000Tweens);

// The same with world moves through a parent transform and a sequence each.
void BM_LoopStepWith1000WorldTweensAndSequences(benchmark::State& state) {
  Scene scene;
  Loop loop(&scene);
  Node& root = scene.addLayer("Map", Space::World, 0).root();
  for (int i = 0; i < 500; ++i) {
    Node& parent = root.createChild("parent");
    parent.setPosition({1, 2});
    Node& n = parent.createChild("piece");
    loop.tweens().jump(n, {3, 4}, 1.25f, 1, 0.25).setLoops(-1, LoopMode::Yoyo);
    Sequence seq = loop.tweens().sequence();
    seq.append(loop.tweens().scale(n, 1.5f, 0.2))
        .append(loop.tweens().scale(n, 1, 0.1))
        .appendInterval(0.2);
    seq.tween().setLoops(-1);
  }
  loop.step(kFrame60);
  for (auto _ : state) loop.step(kFrame60);
  state.counters["tweens"] = loop.tweens().activeCount();
}
BENCHMARK(BM_LoopStepWith1000WorldTweensAndSequences);

}  // namespace
