#pragma once
// A running process's memory as the kernel reports it in /proc/<pid>/status.
#include <sys/types.h>

#include <string_view>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool instrumented = true;
#elif defined(__has_feature)
inline constexpr bool instrumented = __has_feature(address_sanitizer);
#else
inline constexpr bool instrumented = false;
#endif

// A memory bound in KiB for this build. Under the sanitizers every allocation carries red zones
// and freed memory waits in quarantine, so resident figures need far more room there.
inline constexpr long memory_bound_kib(long plain_kib) {
  return instrumented && plain_kib < 512 * 1024 ? 512 * 1024 : plain_kib;
}

// The figure of `field` ("VmRSS", "VmHWM", ...) in KiB; 0 when the process is gone.
long process_memory_kib(pid_t pid, std::string_view field);

}  // namespace test_support
