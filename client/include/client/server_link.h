#pragma once
// The window's tie to a match server: the first attempt at start, attempts from the connect
// panel, the broken connection and the way back. A failed or broken connection never ends the
// program: the window goes on offline (practice works) and says why in its status line.
#include <client/seams.h>
#include <client/server_address.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// How one connect attempt ended.
enum class ConnectOutcome { connected, unknown_host, refused, no_answer, unreachable, failed };

// 客户1, as the panel connects it. An attempt never waits: it is started here and its outcome
// is handed to ServerLink::attempt_ended when it comes; a new one abandons one under way.
class Connector {
 public:
  virtual ~Connector() = default;
  virtual void connect_to(const ServerAddress& address) = 0;
};

// The servers this player has reached, newest first, as address texts; kept between runs.
class ServerMemory {
 public:
  virtual ~ServerMemory() = default;
  virtual std::vector<std::string> recent() const = 0;
  virtual void set_recent(const std::vector<std::string>& addresses) = 0;
};

// At most this many servers are remembered.
inline constexpr std::size_t remembered_servers = 5;

// `reached` first, then the others in their order, without a repeat, at most remembered_servers.
std::vector<std::string> with_reached(std::vector<std::string> recent, const std::string& reached);

// The connect panel: the address field and the connect button.
class LinkPanel {
 public:
  virtual ~LinkPanel() = default;
  virtual void show_address(std::string_view address) = 0;
  virtual void show_recent(const std::vector<std::string>& addresses) = 0;
  virtual void set_connect_button(std::string_view caption, bool enabled) = 0;
};

enum class LinkState { offline, connecting, connected, lost };

// The status line's reason for an outcome, after "未连接：".
std::string_view outcome_reason(ConnectOutcome outcome);

class ServerLink {
 public:
  struct Seams {
    Connector& connector;
    ServerMemory& memory;
    LinkPanel& panel;
    Controls& controls;
    Dialogs& dialogs;
  };
  explicit ServerLink(const Seams& seams);

  // The attempt at start, to the configured server: a failure shows the box
  // "连接服务器失败，请重试" and leaves the window offline.
  void start(const ServerAddress& configured);
  // An attempt from the panel, with the field's text.
  void connect_text(std::string_view text);
  // An attempt to the server of the last attempt, after a loss.
  void reconnect();
  // The attempt under way has ended.
  void attempt_ended(ConnectOutcome outcome);
  // The connection broke. While `holds_seat` says a game waits for the player on the server,
  // the link tries to go back by itself, once per retry_due, for about the server's hold.
  void lost();

  // Called every retry_interval by the window's timer.
  void retry_due();
  static constexpr std::chrono::seconds retry_interval{2};
  // About the 60 s the server holds a seat, counted from the loss.
  static constexpr int return_attempts = 30;
  using HoldsSeat = std::function<bool()>;
  void set_holds_seat(HoldsSeat holds) { holds_seat_ = std::move(holds); }
  bool returning() const { return returns_left_ > 0; }

  LinkState state() const { return state_; }
  const ServerAddress& server() const { return server_; }

  // Runs when the server is reached again after a loss, before the player is offered 准备; true
  // when it took the game over (the ready button is then left to it).
  using AfterReconnect = std::function<bool()>;
  void set_after_reconnect(AfterReconnect step) { after_reconnect_ = std::move(step); }

 private:
  void attempt(const ServerAddress& address);
  void show_offline(std::string_view reason);

  Seams seams_;
  LinkState state_ = LinkState::offline;
  ServerAddress server_;
  AfterReconnect after_reconnect_;
  HoldsSeat holds_seat_;
  bool starting_ = false;    // the attempt at start: a failure shows the box
  bool after_loss_ = false;  // the attempt makes good a loss
  int returns_left_ = 0;     // attempts the link still makes by itself after a loss
};

}  // namespace client
