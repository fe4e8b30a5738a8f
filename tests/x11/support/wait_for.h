// Waiting for a condition to become true, never for a guessed time: the
// condition is polled until it holds or a deadline far beyond any normal
// run passes, so a loaded machine only makes a test slower, not red.
#pragma once

#include <chrono>
#include <thread>

namespace x11_test {

// Long enough for a 2-core machine shared by several builds.
inline constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(30);

template <class Condition>
bool wait_for(Condition condition, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

}  // namespace x11_test
