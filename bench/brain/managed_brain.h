#pragma once
// A brain speaking the gomoku AI manager protocol, run as a child process through two pipes, as a
// manager runs it: lines out, answers back within a time limit, killed when it will not end.
#include <posix/line_pipe.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brain_bench {

class ManagedBrain {
 public:
  // `command`: the program and its arguments, split at spaces.
  explicit ManagedBrain(const std::string& command);
  ~ManagedBrain();
  ManagedBrain(const ManagedBrain&) = delete;
  ManagedBrain& operator=(const ManagedBrain&) = delete;

  bool running() const { return pid_ > 0; }
  bool send(const std::string& line);
  // The next answer that is not a MESSAGE or DEBUG line, within `timeout`.
  std::optional<std::string> answer(std::chrono::milliseconds timeout);
  // Whether the program ended within `timeout` (it is killed otherwise).
  bool wait_for_exit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
  posix::LineBuffer from_child_buffer_;
};

}  // namespace brain_bench
