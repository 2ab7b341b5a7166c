#pragma once
// A program the test talks to through its standard input and output, line by line; killed on
// destruction if still running.
#include <posix/line_pipe.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class PipedProcess {
 public:
  explicit PipedProcess(const std::vector<std::string>& argv);
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool send_line(const std::string& line);
  // The next line (without its end) within `timeout`; nothing on time-out or end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // The exit status once the program has ended within `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  posix::LineBuffer from_child_buffer_;
  std::optional<int> status_;
};

}  // namespace test_support
