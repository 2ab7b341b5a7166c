#include "brain_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace brain {
namespace {

using engine::Side;
constexpr Side own = Side::white;
constexpr Side rival = Side::black;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Comma-separated integers, "3,7" or "3,7,1".
std::vector<long long> numbers(const std::string& s) {
  std::vector<long long> out;
  std::stringstream in(s);
  for (std::string piece; std::getline(in, piece, ',');) {
    piece = trim(piece);
    long long value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size()) return {};
    out.push_back(value);
  }
  return out;
}

std::string text_of(engine::Move m) { return std::to_string(m.x) + "," + std::to_string(m.y); }

}  // namespace

BrainSession::BrainSession(engine::Level level, std::uint64_t seed) : level_(level), seed_(seed) {}

std::chrono::milliseconds BrainSession::move_budget() const {
  // A turn of 0 asks for moves as fast as possible: a shallow search still blocks and wins.
  if (timeout_turn_ <= 0) return std::chrono::milliseconds(20);
  // The manager's clock runs while the answer travels: keep a margin for it.
  long long turn = timeout_turn_;
  turn -= std::clamp(turn / 10, 5LL, 60LL);
  if (timeout_match_ > 0 && time_left_ >= 0) turn = std::min(turn, time_left_ / 12);
  return std::chrono::milliseconds(std::max(turn, 5LL));
}

std::size_t BrainSession::table_bytes() const {
  constexpr std::size_t most = std::size_t{256} << 20;
  if (max_memory_ <= 0) return std::size_t{64} << 20;
  // Half of the allowance for the table; the rest is the program and the search's own tables.
  const auto half = std::size_t(max_memory_) / 2;
  const std::size_t reserve = std::size_t{6} << 20;
  return std::min(most, half > reserve ? half - reserve : std::size_t{1} << 16);
}

std::vector<std::string> BrainSession::handle(const std::string& raw) {
  const std::string line = trim(raw);
  if (reading_board_) return board_line(line);
  const auto space = line.find(' ');
  const std::string command = upper(line.substr(0, space));
  const std::string args = space == std::string::npos ? "" : trim(line.substr(space + 1));
  if (command.empty()) return {};
  if (command == "START") return start(args);
  if (command == "INFO") return info(args);
  if (command == "END") {
    ended_ = true;
    return {};
  }
  if (command == "ABOUT")
    return {"name=\"fiar_brain\", version=\"1.0\", author=\"five in a row\", country=\"CN\""};
  if (!position_) return {"ERROR no START yet"};
  if (command == "RESTART") {
    position_ = std::make_unique<engine::Position>(position_->size());
    return {"OK"};
  }
  if (command == "BEGIN") return move();
  if (command == "TURN") return opponent_moved(args);
  if (command == "BOARD") {
    position_ = std::make_unique<engine::Position>(position_->size());
    reading_board_ = true;
    return {};
  }
  if (command == "TAKEBACK") {
    const auto n = numbers(args);
    if (n.size() != 2 || !position_->remove({int(n[0]), int(n[1])}))
      return {"ERROR no stone there"};
    return {"OK"};
  }
  return {"UNKNOWN " + command};
}

std::vector<std::string> BrainSession::start(const std::string& args) {
  const auto n = numbers(args);
  if (n.size() != 1 || n[0] < engine::min_board_size || n[0] > engine::max_board_size)
    return {"ERROR board sizes from 5 to 22 only"};
  position_ = std::make_unique<engine::Position>(int(n[0]));
  return {"OK"};
}

std::vector<std::string> BrainSession::info(const std::string& args) {
  const auto space = args.find(' ');
  const std::string key = args.substr(0, space);
  const auto value = numbers(space == std::string::npos ? "" : trim(args.substr(space + 1)));
  if (value.size() != 1) return {};
  if (key == "timeout_turn")
    timeout_turn_ = value[0];
  else if (key == "timeout_match")
    timeout_match_ = value[0];
  else if (key == "time_left")
    time_left_ = value[0];
  else if (key == "max_memory")
    max_memory_ = value[0];
  else if (key == "rule" && (value[0] & 1) == 0)
    return {"MESSAGE rule " + std::to_string(value[0]) +
            " is not played here: this brain plays exactly five in a row (six or more do not "
            "win) with no other restriction"};
  return {};
}

std::vector<std::string> BrainSession::opponent_moved(const std::string& args) {
  const auto n = numbers(args);
  if (n.size() != 2 || !position_->place({int(n[0]), int(n[1])}, rival))
    return {"ERROR not an empty point: " + args};
  return move();
}

std::vector<std::string> BrainSession::board_line(const std::string& line) {
  if (upper(line) == "DONE") {
    reading_board_ = false;
    return move();
  }
  const auto n = numbers(line);
  // 1 is the brain's stone; 2 the manager's, and 3 (a stone of a finished line in a continuous
  // game) blocks like one.
  if (n.size() == 3) position_->place({int(n[0]), int(n[1])}, n[2] == 1 ? own : rival);
  return {};
}

std::vector<std::string> BrainSession::move() {
  if (!engine_ || engine_bytes_ != table_bytes()) {
    engine_.reset();  // the old table goes before the new one is made
    engine_bytes_ = table_bytes();
    engine_ = std::make_unique<engine::Engine>(engine_bytes_);
  }
  const auto m = engine_->think(*position_, own, {move_budget()}, level_, seed_++);
  if (!m.valid()) return {"ERROR the board is full"};
  position_->place(m, own);
  const auto& r = engine_->last_report();
  return {"MESSAGE depth " + std::to_string(r.depth) + " score " + std::to_string(r.score) +
              " nodes " + std::to_string(r.nodes) + (r.forced_win ? " forced win" : ""),
          text_of(m)};
}

}  // namespace brain
