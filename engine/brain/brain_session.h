#pragma once
// The gomoku AI manager protocol spoken by `fiar_brain`: one command line in, the answer lines out.
// The brain's own stones are one side and the manager's the other; both play by the exact-five
// rule whatever `INFO rule` asks for, and the brain says so.
#include <engine/engine.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brain {

class BrainSession {
 public:
  explicit BrainSession(engine::Level level = engine::Level::hard, std::uint64_t seed = 1);

  // Every line of the answer, without line ends; none for INFO and while a board is read.
  std::vector<std::string> handle(const std::string& line);
  bool ended() const { return ended_; }
  // The time one move may take, from the INFO values heard so far.
  std::chrono::milliseconds move_budget() const;
  std::size_t table_bytes() const;

 private:
  std::vector<std::string> start(const std::string& args);
  std::vector<std::string> info(const std::string& args);
  std::vector<std::string> opponent_moved(const std::string& args);
  std::vector<std::string> board_line(const std::string& line);
  std::vector<std::string> move();

  engine::Level level_;
  std::uint64_t seed_;
  std::unique_ptr<engine::Engine> engine_;
  std::size_t engine_bytes_ = 0;
  std::unique_ptr<engine::Position> position_;
  bool reading_board_ = false;
  bool ended_ = false;
  long long timeout_turn_ = 5000, timeout_match_ = 0, time_left_ = -1, max_memory_ = 0;
};

}  // namespace brain
