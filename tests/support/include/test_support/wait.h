#pragma once
// Waiting with a bound for something another process or thread brings about.
#include <chrono>
#include <functional>

namespace test_support {

using namespace std::chrono_literals;

// Asks `done` every `interval` until it answers true (then true) or `timeout` has passed (then
// false). Asks at least once, also with a zero timeout.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s,
              std::chrono::milliseconds interval = 10ms);

}  // namespace test_support
