#pragma once
// The client's game logic on a real stone set, with every seam faked.
#include <client/built_in.h>
#include <client/client_state.h>
#include <client/dispatch.h>
#include <client/moves.h>

#include <board/stone_set.h>
#include <protocol/gbk_literals.h>
#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

#include <string>

namespace client::testing {

namespace gbk = protocol::gbk;

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() {
    built_in::install_stone_templates(stones);
    moves.set_play_again([this] { ++plays_again; });
  }

  // A game on the server in progress, as "ST" starts it.
  void start_as(std::string_view colour) {
    record.start(colour, "Tom");
    state.my_colour = colour;
    state.rival_colour = colour == gbk::white ? gbk::black : gbk::white;
    state.my_turn = colour == gbk::white ? 1 : 0;
    state.rival_move_pending = 0;
  }

  void deliver(std::string_view bytes) { dispatch.on_data_arrived(bytes); }

  // Every point but the last, (750, 750), in a pattern of both colours that the draw outranks.
  void fill_all_but_the_last_point() {
    for (int y = 50; y <= 750; y += 50) {
      for (int x = 50; x <= 750; x += 50) {
        if (x == 750 && y == 750) continue;
        stones.add_stone(((x + y) / 50) % 4 < 2 ? gbk::white : gbk::black, x, y);
      }
    }
  }

  std::string tag_at(int x, int y) const { return stones.tag_at(x, y); }

  ClientState state;
  board::StoneSet stones;
  test_support::FakeConnection connection;
  test_support::FakeDialogs dialogs;
  test_support::FakeControls controls;
  test_support::FakeRecordStore store;
  GameRecord record{store, [] { return LocalTime{2026, 12, 13, 2, 15, 30}; }};
  Moves moves{state, stones, record, connection, dialogs, controls};
  Dispatch dispatch{state, moves, stones, record, dialogs, controls};
  int plays_again = 0;  // Yes to "play again?"
};

inline std::string str(std::string_view text) { return std::string(text); }

}  // namespace client::testing
