#pragma once
// A running process's memory as the kernel reports it in /proc/<pid>/status.
#include <sys/types.h>

#include <string_view>

namespace faults {

// The figure of `field` ("VmRSS", "VmHWM", ...) in KiB; 0 when the process is gone.
long process_memory_kib(pid_t pid, std::string_view field);

}  // namespace faults
