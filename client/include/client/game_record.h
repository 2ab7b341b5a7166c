#pragma once
// The game in progress as a record: its moves in order, named for the side panel, and, once it
// ends, its text in the Smart Game Format handed to a store. Whoever places stones feeds it, be
// the rival a player on the server or anything else.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime local_time_now();

struct RecordedMove {
  std::string colour;                // "白色" or "黑色"
  std::int32_t column = 0, row = 0;  // board indices 1..15, row 1 at the top
  bool operator==(const RecordedMove&) const = default;
};

// "H8": letters A to O from the left, numbers 1 to 15 from the bottom.
std::string point_name(std::int32_t column, std::int32_t row);
// "12. 黑 H8" (GBK), numbered from 1.
std::string move_entry(std::size_t number, const RecordedMove& move);

struct GameEnd {
  // rival_left: the rival went away; forfeit: the player left the game on purpose.
  enum class Kind { win, draw, rival_left, forfeit, resigned, time_out, unknown };
  Kind kind = Kind::unknown;
  std::string winner;  // the colour text, for every kind but draw and unknown
};

struct GameHeader {
  std::string my_colour;
  std::string nickname;  // GBK
  LocalTime started;
  std::string rival;  // GBK; empty when unknown, as for a rival on the server
};

// The SGF text of a game: FF[4], GM[4], SZ[15], the nickname on the player's colour (and the
// rival's name on the other, when known), the date,
// the result where known and the moves as ";W[..]" / ";B[..]" (column and row letters a to o
// from the top left).
std::string sgf_text(const GameHeader& header, const std::vector<RecordedMove>& moves,
                     const GameEnd& end);

// Where finished games go.
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual void keep(std::string_view sgf, const LocalTime& ended) = 0;
};

class GameRecord {
 public:
  // What the side panel's list follows.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void move_added(std::size_t index) = 0;
    virtual void cleared() = 0;
  };

  using Clock = std::function<LocalTime()>;
  explicit GameRecord(RecordStore& store, Clock clock = local_time_now);

  void set_listener(Listener* listener) { listener_ = listener; }

  // A game starts for the player of `my_colour`, against `rival` when its name is known.
  void start(std::string_view my_colour, std::string_view nickname, std::string_view rival = {});
  // The rival's name, when it becomes known after the start.
  void set_rival(std::string_view rival) { header_.rival = rival; }
  void add_move(std::string_view colour, std::int32_t column, std::int32_t row);
  // The board was cleared.
  void clear();
  // The last `count` moves are taken back.
  void take_back(std::size_t count);
  // The game in progress ends and goes to the store; nothing when none is in progress.
  void finish(const GameEnd& end);
  // The game in progress ends and is not kept.
  void abandon() { in_progress_ = false; }

  bool in_progress() const { return in_progress_; }
  const std::vector<RecordedMove>& moves() const { return moves_; }
  std::string entry(std::size_t index) const { return move_entry(index + 1, moves_.at(index)); }

 private:
  RecordStore& store_;
  Clock clock_;
  Listener* listener_ = nullptr;
  GameHeader header_;
  bool in_progress_ = false;
  std::vector<RecordedMove> moves_;
};

}  // namespace client
