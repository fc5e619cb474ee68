#pragma once
// Frame loops for tests whose scene waits on real servers: completions are drained, then the
// scene steps, until a condition holds or a wall-clock bound passes.
#include <chrono>
#include <functional>

#include "platform/Http.h"
#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"

namespace TestSupport {

// Frames of `dt` until `done` holds; false when `bound` of wall time passed first.
bool RunUntil(Tarnwick::Platform::Scene& scene, Tarnwick::Platform::MainThreadQueue& queue,
              const std::function<bool()>& done, float dt = 0.02f,
              std::chrono::milliseconds bound = std::chrono::seconds(20));

// Until `done` holds and nothing of `http` is outstanding or waiting in the queue.
bool RunUntilIdle(Tarnwick::Platform::Scene& scene, Tarnwick::Platform::MainThreadQueue& queue,
                  const Tarnwick::Platform::HttpClient& http, const std::function<bool()>& done = {},
                  float dt = 0.02f, std::chrono::milliseconds bound = std::chrono::seconds(20));

// Drains `queue` without a scene until `done` holds.
bool DrainUntil(Tarnwick::Platform::MainThreadQueue& queue, const std::function<bool()>& done,
                std::chrono::milliseconds bound = std::chrono::seconds(10));

} // namespace TestSupport
