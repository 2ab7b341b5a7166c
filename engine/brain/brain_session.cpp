#include "brain_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <new>
#include <optional>
#include <sstream>

namespace brain {
namespace {

using engine::Side;
constexpr Side own = Side::white;
constexpr Side rival = Side::black;

// Beyond these the manager's values mean "no limit" in practice; clamping them keeps every sum
// and every deadline far from overflowing.
constexpr long long longest_turn_ms = 3'600'000;     // an hour
constexpr long long longest_match_ms = 864'000'000;  // ten days
constexpr std::size_t default_table = std::size_t{64} << 20;
constexpr std::size_t largest_table = std::size_t{256} << 20;
constexpr std::size_t smallest_table = std::size_t{1} << 16;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Comma-separated integers, "3,7" or "3,7,1"; empty when any piece is no integer or overflows.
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
  if (!s.empty() && s.back() == ',') return {};
  return out;
}

// Whether `v` is a coordinate on a board of `size`; checked before any narrowing.
bool on_board(long long v, int size) { return v >= 0 && v < size; }

std::optional<engine::Move> point_of(const std::vector<long long>& n, int size) {
  if (n.size() < 2 || !on_board(n[0], size) || !on_board(n[1], size)) return std::nullopt;
  return engine::Move{int(n[0]), int(n[1])};
}

std::string text_of(engine::Move m) { return std::to_string(m.x) + "," + std::to_string(m.y); }

// A quarter of the machine's memory: a manager's "max_memory 1 TB" must not swap the machine.
std::size_t machine_share() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return largest_table;
  return std::size_t(pages) / 4 * std::size_t(page);
}

}  // namespace

BrainSession::BrainSession(engine::Level level, std::uint64_t seed, std::atomic<bool>* stop,
                           std::uint64_t nodes)
    : level_(level), seed_(seed), stop_(stop), nodes_(nodes) {}

std::chrono::milliseconds BrainSession::move_budget() const {
  // A turn of 0 asks for moves as fast as possible: a shallow search still blocks and wins.
  if (timeout_turn_ <= 0) return std::chrono::milliseconds(20);
  // The manager's clock runs while the answer travels: keep a margin for it.
  long long turn = std::min(timeout_turn_, longest_turn_ms);
  turn -= std::clamp(turn / 10, 5LL, 60LL);
  if (timeout_match_ > 0 && time_left_ >= 0) turn = std::min(turn, time_left_ / 12);
  return std::chrono::milliseconds(std::max(turn, 5LL));
}

std::size_t BrainSession::table_bytes() const {
  if (max_memory_ <= 0) return default_table;
  // Half of the allowance for the table; the rest is the program and the search's own tables.
  const auto half = std::size_t(max_memory_) / 2;
  const std::size_t reserve = std::size_t{6} << 20;
  const std::size_t most = std::min(largest_table, machine_share());
  return std::min(most, half > reserve ? half - reserve : smallest_table);
}

void BrainSession::make_table() {
  const std::size_t wanted = table_bytes();
  if (engine_ && engine_bytes_ == wanted) return;
  engine_.reset();  // the old table goes before the new one is made
  engine_bytes_ = 0;
  // A machine short of memory gets a smaller table rather than a brain that dies.
  for (std::size_t bytes = wanted; !engine_ && bytes >= smallest_table; bytes /= 2) {
    try {
      engine_ = std::make_unique<engine::Engine>(bytes);
      engine_bytes_ = bytes;
    } catch (const std::bad_alloc&) {
    }
  }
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
  if (command == "STOP" || command == "YXSTOP") {
    // The think it was meant for has ended by now; the next one starts afresh.
    if (stop_) stop_->store(false);
    return {};
  }
  if (command == "ABOUT")
    return {"name=\"fiar_brain\", version=\"1.1\", author=\"five in a row\", country=\"CN\""};
  if (!position_) return {"ERROR no START yet"};
  if (command == "RESTART") {
    position_ = std::make_unique<engine::Position>(position_->size());
    if (engine_) engine_->new_game();
    return {"OK"};
  }
  if (command == "BEGIN") return move();
  if (command == "TURN") return opponent_moved(args);
  if (command == "BOARD") {
    position_ = std::make_unique<engine::Position>(position_->size());
    reading_board_ = true;
    board_fault_.clear();
    return {};
  }
  if (command == "TAKEBACK") return take_back(args);
  return {"UNKNOWN " + command};
}

std::vector<std::string> BrainSession::start(const std::string& args) {
  const auto n = numbers(args);
  if (n.size() != 1 || n[0] < engine::min_board_size || n[0] > engine::max_board_size)
    return {"ERROR board sizes from 5 to 22 only"};
  position_ = std::make_unique<engine::Position>(int(n[0]));
  reading_board_ = false;
  make_table();
  if (engine_) engine_->new_game();
  return {"OK"};
}

std::vector<std::string> BrainSession::info(const std::string& args) {
  const auto space = args.find(' ');
  const std::string key = args.substr(0, space);
  long long* target = key == "timeout_turn"    ? &timeout_turn_
                      : key == "timeout_match" ? &timeout_match_
                      : key == "time_left"     ? &time_left_
                      : key == "max_memory"    ? &max_memory_
                                               : nullptr;
  if (!target && key != "rule") return {};  // keys of no use to this brain are let be
  const std::string text = space == std::string::npos ? "" : trim(args.substr(space + 1));
  const auto value = numbers(text);
  if (value.size() != 1) return {"ERROR INFO " + key + " takes one whole number"};
  if (!target) {
    if ((value[0] & 1) == 0)
      return {"MESSAGE rule " + std::to_string(value[0]) +
              " is not played here: this brain plays exactly five in a row (six or more do not "
              "win) with no other restriction"};
    return {};
  }
  *target = target == &max_memory_ ? std::max(value[0], 0LL)
                                   : std::clamp(value[0], 0LL, longest_match_ms);
  // The table is made now, off the clock, rather than at the next move.
  if (target == &max_memory_ && engine_) make_table();
  return {};
}

std::vector<std::string> BrainSession::opponent_moved(const std::string& args) {
  const auto n = numbers(args);
  const auto m = n.size() == 2 ? point_of(n, position_->size()) : std::nullopt;
  if (!m)
    return {"ERROR TURN takes a point of the board, x,y from 0 to " +
            std::to_string(position_->size() - 1)};
  if (!position_->place(*m, rival)) return {"ERROR not an empty point: " + text_of(*m)};
  return move();
}

std::vector<std::string> BrainSession::take_back(const std::string& args) {
  const auto n = numbers(args);
  const auto m = n.size() == 2 ? point_of(n, position_->size()) : std::nullopt;
  if (!m || !position_->remove(*m)) return {"ERROR no stone there"};
  return {"OK"};
}

std::vector<std::string> BrainSession::board_line(const std::string& line) {
  if (upper(line) == "DONE") {
    reading_board_ = false;
    if (board_fault_.empty()) return move();
    // A board with a bad line is no position to play from: the manager sends it again.
    position_ = std::make_unique<engine::Position>(position_->size());
    return {"ERROR board not taken (" + board_fault_ + "); send BOARD again"};
  }
  if (line.empty() || !board_fault_.empty()) return {};
  const auto n = numbers(line);
  const auto m = n.size() == 3 ? point_of(n, position_->size()) : std::nullopt;
  std::string fault;
  if (!m)
    fault = "not x,y,colour on the board: " + line.substr(0, 40);
  else if (n[2] < 1 || n[2] > 3)
    fault = "colour " + std::to_string(n[2]) + " is not 1, 2 or 3";
  // 1 is the brain's stone; 2 the manager's, and 3 (a stone of a finished line in a continuous
  // game) blocks like one.
  else if (!position_->place(*m, n[2] == 1 ? own : rival))
    fault = "two stones on " + text_of(*m);
  if (fault.empty()) return {};
  board_fault_ = fault;
  return {"ERROR " + fault};
}

std::vector<std::string> BrainSession::move() {
  make_table();  // only when no table could be made at START
  if (!engine_) return {"ERROR no memory for the search"};
  const auto m = engine_->think(*position_, own, {move_budget(), nodes_}, level_, seed_++, stop_);
  if (!m.valid()) return {"ERROR the board is full"};
  position_->place(m, own);
  const auto& r = engine_->last_report();
  return {"MESSAGE depth " + std::to_string(r.depth) + " score " + std::to_string(r.score) +
              " nodes " + std::to_string(r.nodes) + (r.forced_win ? " forced win" : ""),
          text_of(m)};
}

}  // namespace brain
