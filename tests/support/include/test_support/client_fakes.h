#pragma once
// Stand-ins for the client's seams: boxes answered by the test, a connection that records what
// is sent, controls without widgets, a store that keeps the
// finished games' texts, a computer that the test answers for, and a layer that records every
// drawing call.
#include <client/board_layer.h>
#include <client/extension/session.h>
#include <client/game_record.h>
#include <client/player_settings.h>
#include <client/practice.h>
#include <client/seams.h>
#include <client/server_link.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ShownBox {
  std::string text;
  std::string caption;
  bool question = false;  // Yes and No instead of OK alone
  client::BoxIcon icon = client::BoxIcon::none;
};

class FakeDialogs : public client::Dialogs {
 public:
  void inform(std::string_view text, std::string_view caption, client::BoxIcon icon) override;
  bool ask_yes_no(std::string_view text, std::string_view caption) override;

  void inform_passing(std::string_view text, std::string_view caption) override;
  void withdraw_passing() override;

  std::vector<ShownBox> boxes;
  std::deque<bool> answers;  // for the questions, in order; No once they run out
  int passing_open = 0;      // passing boxes shown and not yet withdrawn
  int withdrawn = 0;         // passing boxes closed by a change of the board
  // Runs while the next box is open, as a server message handled by the box's event loop would.
  std::function<void()> while_open;
};

class FakeConnection : public client::Connection {
 public:
  bool connect(std::string_view address, std::int32_t port) override;
  bool send(std::string_view text) override;

  bool accept_connect = true;
  std::vector<std::pair<std::string, std::int32_t>> connects;
  std::vector<std::string> sent;
};

class FakeControls : public client::Controls {
 public:
  void set_ready_button(std::string_view caption, bool enabled) override;
  bool ready_button_enabled() const override { return ready_enabled; }
  void show_own_stone(std::string_view colour) override { own_stone = colour; }
  std::string nickname_text() const override { return nickname; }
  void set_nickname_enabled(bool enabled) override { nickname_enabled = enabled; }
  void focus_nickname() override { nickname_focused = true; }
  std::string caption() const override { return window_caption; }
  void set_caption(std::string_view caption) override { window_caption = caption; }
  void set_status(std::string_view text) override { status = text; }
  void show_winning_five(const std::vector<client::BoardPoint>& centres) override {
    five = centres;
  }
  void call_player() override { ++calls; }
  void show_hint(const client::BoardPoint& centre) override { hints.push_back(centre); }
  void enable_practice_tools(bool undo, bool hint) override {
    undo_enabled = undo;
    hint_enabled = hint;
  }

  std::string ready_caption = "\xD7\xBC\xB1\xB8";  // 准备
  bool ready_enabled = true;
  std::string own_stone;
  std::string nickname;
  bool nickname_enabled = true;
  bool nickname_focused = false;
  std::string window_caption;
  std::string status;
  std::vector<client::BoardPoint> five;
  int calls = 0;  // of call_player
  std::vector<client::BoardPoint> hints;
  bool undo_enabled = false;
  bool hint_enabled = false;
};

// A per-user settings store in memory.
class MemorySettings : public client::SettingsStore {
 public:
  std::optional<std::string> read(std::string_view key) const override {
    const auto found = values.find(std::string(key));
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  void write(std::string_view key, std::string_view value) override {
    values[std::string(key)] = value;
  }
  std::map<std::string, std::string> values;
};

// The protocol extension's controls, as plain values.
class FakeExtensionView : public client::extension::ExtensionView {
 public:
  void show_rival(std::string_view text) override { rival = text; }
  void show_clock(std::string_view text) override { clock = text; }
  void enable_game_actions(bool resign_and_draw, bool rematch_enabled) override {
    in_game_actions = resign_and_draw;
    rematch = rematch_enabled;
  }
  std::string rival, clock;
  bool in_game_actions = false, rematch = false;
};

// Keeps the finished games' texts.
class FakeRecordStore : public client::RecordStore {
 public:
  void keep(std::string_view sgf, const client::LocalTime&) override { kept.emplace_back(sgf); }
  std::vector<std::string> kept;
};

// Keeps what the computer is asked; the test answers, as late as it likes. Pondering lasts
// until the next think or cancel, as the worker's does.
class FakeComputer : public client::ComputerPlayer {
 public:
  void think(const client::ThinkRequest& request) override {
    requests.push_back(request);
    pondering.reset();
  }
  void cancel() override {
    ++cancels;
    pondering.reset();
  }
  void ponder(const client::PonderRequest& request) override {
    pondering = request;
    ++ponders;
  }

  std::vector<client::ThinkRequest> requests;
  int cancels = 0;
  std::optional<client::PonderRequest> pondering;  // the pondering going on
  int ponders = 0;
};

// Every call as one line of text, e.g. "line 50 50 750 50" or "picture 123" (its byte count).
class RecordingLayer : public client::BoardLayer {
 public:
  void set_background_picture(std::span<const std::uint8_t> bytes) override;
  void set_pen_width(std::int32_t width) override;
  void set_brush_style(std::int32_t style) override;
  void set_brush_color(std::int32_t rgb) override;
  void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void draw_rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) override;
  void draw_ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) override;
  void flush() override { calls.push_back("flush"); }

  std::vector<std::string> calls;
  std::string picture;
};

// Notes each attempt started and what the status line said as it began; the test ends each one
// with ServerLink::attempt_ended, as the window does when the outcome arrives.
class FakeConnector : public client::Connector {
 public:
  explicit FakeConnector(const FakeControls& controls) : controls_(controls) {}
  void connect_to(const client::ServerAddress& address) override;

  std::vector<client::ServerAddress> attempts;
  std::vector<std::string> status_during;

 private:
  const FakeControls& controls_;
};

class FakeServerMemory : public client::ServerMemory {
 public:
  std::vector<std::string> recent() const override { return servers; }
  void set_recent(const std::vector<std::string>& addresses) override { servers = addresses; }
  std::vector<std::string> servers;
};

class FakeLinkPanel : public client::LinkPanel {
 public:
  void show_address(std::string_view text) override { address = text; }
  void show_recent(const std::vector<std::string>& addresses) override { recent = addresses; }
  void set_connect_button(std::string_view text, bool enabled) override {
    button_caption = text;
    button_enabled = enabled;
  }
  std::string address;
  std::vector<std::string> recent;
  std::string button_caption;
  bool button_enabled = true;
};

}  // namespace test_support
