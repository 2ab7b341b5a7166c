#include "brain_loop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "brain_session.h"

namespace brain {
namespace {

struct Line {
  std::string text;
  bool too_long = false;
  bool last = false;  // END or the end of input: nothing follows
};

// Lines from the reader to the session; the reader waits when the session is far behind, so a
// flood of lines costs no more memory than this many.
class LineQueue {
 public:
  void push(Line line) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return lines_.size() < most; });
    lines_.push_back(std::move(line));
    ready_.notify_one();
  }
  Line pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !lines_.empty(); });
    Line line = std::move(lines_.front());
    lines_.pop_front();
    room_.notify_one();
    return line;
  }

 private:
  static constexpr std::size_t most = 256;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Line> lines_;
};

// The first word of a line, upper-cased.
std::string command_of(const std::string& line) {
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (word.empty()) continue;
      break;
    }
    word += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return word;
}

void write_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the manager has gone; END or the end of input follows
    sent += std::size_t(n);
  }
}

// Reads `fd` into whole lines until END or the end of input. END and a stop request also set
// `stop` at once, for the think under way.
void read_lines(int fd, LineQueue& queue, std::atomic<bool>& stop) {
  std::string line;
  bool overlong = false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        if (line.size() < longest_line)
          line += chunk[i];
        else
          overlong = true;
        continue;
      }
      if (overlong) {
        queue.push({{}, true, false});
      } else {
        const std::string command = command_of(line);
        const bool end = command == "END";
        if (end || command == "STOP" || command == "YXSTOP") stop = true;
        queue.push({line, false, end});
        if (end) return;
      }
      line.clear();
      overlong = false;
    }
  }
  // The end of input without END: what was sent before it is still answered.
  queue.push({{}, false, true});
}

}  // namespace

int run_brain(engine::Level level, std::uint64_t seed, std::uint64_t nodes, int in_fd, int out_fd) {
  // A manager that has gone shows as a failed write, not as a signal that kills the brain.
  signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> stop{false};
  LineQueue queue;
  std::thread reader(read_lines, in_fd, std::ref(queue), std::ref(stop));
  BrainSession session(level, seed, &stop, nodes);
  for (;;) {
    const Line line = queue.pop();
    std::string out;
    if (line.too_long)
      out = "ERROR line longer than " + std::to_string(longest_line) + " bytes, not read\n";
    else
      for (const auto& answer : session.handle(line.text)) out += answer + '\n';
    write_all(out_fd, out);
    if (line.last || session.ended()) break;
  }
  reader.join();
  return 0;
}

}  // namespace brain
