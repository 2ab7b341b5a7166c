// The server's rules over a sequence of connections, departures and deliveries, as the TCP
// component raises them: every connection has an id of its own, and only open connections
// leave or send. After every step the table holds exactly the open connections in connection
// order, and the waiting list names open, ready, unpaired connections once each; every send, mark
// and close goes to an open connection or to nobody. Time passes in steps of the input's
// choosing, and after the move limit's timer has run no move is overdue; a connection the rules
// close leaves, as the TCP component reports it.
#include "fuzz_input.h"

#include <server/connection_table.h>
#include <server/seams.h>
#include <server/server_logic.h>

#include <protocol/messages.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Links as the TCP component gives them: one per connection, valid while it is open. A send
// through a link of a connection that has left would reach freed memory in the program.
class NullWorld : public server::Transport, public server::LogSink, public server::CountDisplay {
 public:
  server::Link enter(const std::string& client_id) {
    server::Link link = &connections_.emplace_back(client_id);
    open_.insert(link);
    return link;
  }
  void leave(server::Link link) { open_.erase(link); }
  void send(server::Link to, std::string_view) override {
    require(to == nullptr || open_.contains(to));
  }
  void mark_player(server::Link player) override {
    require(player == nullptr || open_.contains(player));
  }
  void close(server::Link connection) override {
    require(connection == nullptr || open_.contains(connection));
    if (connection != nullptr) closed.push_back(connection);
  }

  std::vector<server::Link> closed;  // to leave next
  void set_port(std::int32_t) override {}
  void log(std::string_view, int) override {}
  void show_online_count(std::string_view) override {}

 private:
  std::deque<std::string> connections_;
  std::set<server::Link> open_;
};

void check(const server::ConnectionTable& table, const server::ServerLogic& logic,
           const std::vector<std::string>& open) {
  require(table.row_count() == static_cast<int>(open.size()));
  for (int row = 0; row < table.row_count(); ++row) {
    require(table.cell(row, server::Column::client_ip) == open[static_cast<std::size_t>(row)]);
    require(table.find_row(open[static_cast<std::size_t>(row)]) == row);
  }
  const std::vector<std::string>& waiting = logic.waiting_players();
  require(waiting.size() <= 1);  // a second ready player is paired at once
  for (const std::string& id : waiting) {
    const int row = table.find_row(id);
    require(row != server::ConnectionTable::no_row);
    require(std::count(waiting.begin(), waiting.end(), id) == 1);
  }
}

std::string message_from(fuzz::Input& in) {
  switch (in.byte() % 5) {
    case 0:
      return protocol::make_ready(in.text());
    case 1:
      return "NC:" + in.text() + ":" + in.text();
    case 2:
      return "XQ:" + in.text() + ":" + in.text();
    case 3:
      return protocol::make_game_over(in.text());
    default:
      return in.text();  // raw bytes
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  server::ConnectionTable table;
  NullWorld world;
  server::ServerLogic logic(table, world, world, world);
  auto now = std::chrono::steady_clock::time_point{};
  logic.set_time_source([&now] { return now; });
  logic.set_move_limit(std::chrono::seconds(60));
  std::vector<std::string> open;
  std::vector<server::Link> links;  // of the open connections, side by side
  int next_port = 1;

  while (!in.done()) {
    const std::uint8_t step = in.byte();
    if (step % 16 == 15) {
      now += std::chrono::seconds(in.byte());
      logic.end_overdue_moves();
      const auto next = logic.next_move_deadline();
      require(!next || *next > now);
      for (const server::Link link : std::exchange(world.closed, {})) {
        const auto which =
            static_cast<std::size_t>(std::find(links.begin(), links.end(), link) - links.begin());
        require(which < links.size());
        const std::string id = open[which];
        world.leave(link);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(which));
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(which));
        logic.client_left(id);
      }
    } else if (step % 4 == 0 || open.empty()) {
      open.push_back("127.0.0.1:" + std::to_string(next_port++));
      links.push_back(world.enter(open.back()));
      logic.client_entered(open.back(), links.back());
    } else if (step % 4 == 1) {
      const std::size_t which = in.byte() % open.size();
      const std::string id = open[which];
      world.leave(links[which]);  // gone before its departure is raised
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(which));
      links.erase(links.begin() + static_cast<std::ptrdiff_t>(which));
      logic.client_left(id);
    } else {
      const std::string& id = open[in.byte() % open.size()];
      std::string delivery = message_from(in);
      for (int more = step >> 2 & 3; more > 0; --more) delivery += message_from(in);
      logic.data_arrived(id, delivery);
    }
    check(table, logic, open);
  }
  return 0;
}
