/*
 * Keeps a queue, and where given a scene, moving on the calling thread until a condition holds or
 * the wall-clock bound passes. RunUntilIdle is RunUntil with a stricter condition.
 */
#include "SceneLoop.h"

#include <thread>

namespace TestSupport {

bool RunUntil(Tarnwick::Platform::Scene& scene, Tarnwick::Platform::MainThreadQueue& queue,
              const std::function<bool()>& done, float dt, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < end) {
        queue.Drain();
        scene.Step(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so that a condition met by the last frame still counts.
    return done();
}

bool RunUntilIdle(Tarnwick::Platform::Scene& scene, Tarnwick::Platform::MainThreadQueue& queue,
                  const Tarnwick::Platform::HttpClient& http, const std::function<bool()>& done, float dt,
                  std::chrono::milliseconds bound)
{
    // An empty done counts as fulfilled, which leaves only the idle check.
    return RunUntil(
        scene, queue, [&] { return (!done || done()) && http.Outstanding() == 0 && queue.Pending() == 0; }, dt,
        bound);
}

bool DrainUntil(Tarnwick::Platform::MainThreadQueue& queue, const std::function<bool()>& done,
                std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        // Draining comes first, so completions already queued are seen without a sleep.
        queue.Drain();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace TestSupport
