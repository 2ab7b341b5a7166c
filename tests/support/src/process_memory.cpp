/*
 * Reads one memory field in KiB from /proc/<pid>/status; 0 when the process or the field is
 * missing.
 */
#include <test_support/process_memory.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

long process_memory_kib(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    // atol stops at the unit, so "VmRSS:    1234 kB" gives 1234.
    if (line.starts_with(prefix)) return std::atol(line.c_str() + prefix.size());
  }
  return 0;
}

}  // namespace test_support
