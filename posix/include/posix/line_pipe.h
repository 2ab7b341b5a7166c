#pragma once
// Lines over a pipe to or from another program: every byte written however the pipe takes them,
// and lines read back by a deadline, a trailing CR dropped.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace posix {

// False once the reader has gone (the caller ignores SIGPIPE).
inline bool write_all(int fd, std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

// What has been read from a descriptor and not yet taken as a line.
class LineBuffer {
 public:
  using Clock = std::chrono::steady_clock;

  // The next line from `fd`; nothing at the deadline or once the writer has gone.
  std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
    for (;;) {
      if (const auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, std::size_t(n));
    }
  }

 private:
  std::string buffered_;
};

}  // namespace posix
