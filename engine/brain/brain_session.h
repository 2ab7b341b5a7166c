#pragma once
// The gomoku AI manager protocol spoken by `fiar_brain`: one command line in, the answer lines out.
// The brain's own stones are one side and the manager's the other; both play by the exact-five
// rule whatever `INFO rule` asks for, and the brain says so. Every number is checked before use:
// a point off the board, a colour other than 1, 2 or 3 or a stone on a taken point is an ERROR,
// never a wrapped or silently dropped value.
#include <engine/engine.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brain {

class BrainSession {
 public:
  // `stop`, when given, is set by another thread to end a think early (END or a stop request);
  // the session clears it before every think. `nodes`, when not 0, is a node budget a move in
  // place of the manager's clock: the same game repeats move for move on any machine.
  explicit BrainSession(engine::Level level = engine::Level::hard, std::uint64_t seed = 1,
                        std::atomic<bool>* stop = nullptr, std::uint64_t nodes = 0);

  // Every line of the answer, without line ends; none for INFO and while a board is read.
  std::vector<std::string> handle(const std::string& line);
  bool ended() const { return ended_; }
  // The time one move may take, from the INFO values heard so far.
  std::chrono::milliseconds move_budget() const;
  std::size_t table_bytes() const;
  // The table in use, 0 before START (it is made at START or INFO max_memory, off the clock).
  std::size_t allocated_table_bytes() const { return engine_bytes_; }

 private:
  std::vector<std::string> start(const std::string& args);
  std::vector<std::string> info(const std::string& args);
  std::vector<std::string> opponent_moved(const std::string& args);
  std::vector<std::string> take_back(const std::string& args);
  std::vector<std::string> board_line(const std::string& line);
  std::vector<std::string> move();
  void make_table();

  engine::Level level_;
  std::uint64_t seed_;
  std::atomic<bool>* stop_;
  std::uint64_t nodes_;
  std::unique_ptr<engine::Engine> engine_;
  std::size_t engine_bytes_ = 0;
  std::unique_ptr<engine::Position> position_;
  bool reading_board_ = false;
  std::string board_fault_;  // the first bad line of the board being read
  bool ended_ = false;
  long long timeout_turn_ = 5000, timeout_match_ = 0, time_left_ = -1, max_memory_ = 0;
};

}  // namespace brain
