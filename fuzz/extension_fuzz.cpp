// The server's rules with the extension: connections that negotiate it and connections that do
// not, the extension's verbs with any fields, departures, returns and time passing. Whatever
// happens, a connection that never sent the mark receives only the six messages' server verbs,
// nothing is sent to a connection that is not open, and no game outlives its players. The
// extension's readers take the same texts apart without a fault.
#include "fuzz_input.h"

#include <server/connection_table.h>
#include <server/seams.h>
#include <server/server_logic.h>

#include <protocol/extension.h>
#include <protocol/messages.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

namespace ext = protocol::extension;

void require_at(bool condition, int line) {
  if (!condition) {
    std::fprintf(stderr, "requirement at line %d failed\n", line);
    std::abort();
  }
}
#define require(condition) require_at(condition, __LINE__)

class Clock : public server::extension::Clock {
 public:
  server::extension::Milliseconds now() const override { return at; }
  server::extension::Milliseconds at{0};
};

// Links as the TCP component gives them: one per connection, valid while it is open.
class World : public server::Transport, public server::LogSink, public server::CountDisplay {
 public:
  server::Link enter(const std::string& client_id) {
    server::Link link = &connections_.emplace_back(client_id);
    open_.insert(link);
    return link;
  }
  void leave(server::Link link) { open_.erase(link); }
  void send(server::Link to, std::string_view text) override {
    if (to == nullptr) return;  // nobody: the transport sends nothing
    require(open_.contains(to));
    const std::string& id = *static_cast<const std::string*>(to);
    if (speakers->contains(id)) {
      for (const std::string& message :
           protocol::cut_delivery(text, protocol::Receiver::client, protocol::Dialect::extended)) {
        const protocol::Fields fields = protocol::fields_of(message);
        if (const auto start = ext::start_of(fields)) secrets->push_back(start->secret);
        if (const auto resumed = ext::resumed_of(fields)) secrets->push_back(resumed->secret);
      }
      return;
    }
    // A player of the six: one of its three verbs, as the six messages write them.
    for (const std::string& message : protocol::cut_delivery(text, protocol::Receiver::client)) {
      const protocol::Fields fields = protocol::fields_of(message);
      require(!fields.empty());
      require(fields[0] == protocol::verb::start || fields[0] == protocol::verb::rival_move ||
              fields[0] == protocol::verb::rival_left);
      if (fields[0] == protocol::verb::start) {
        require(message == protocol::make_start(true) || message == protocol::make_start(false));
      }
    }
  }
  void set_port(std::int32_t) override {}
  void log(std::string_view, int) override {}
  void show_online_count(std::string_view) override {}

  const std::set<std::string>* speakers = nullptr;
  std::vector<std::string>* secrets = nullptr;

 private:
  std::deque<std::string> connections_;  // never moved, so links stay valid
  std::set<server::Link> open_;
};

// Game numbers and secrets near the ones in play make the verbs reach real games.
std::string game_field(fuzz::Input& in) {
  const std::uint8_t pick = in.byte();
  return pick < 200 ? std::to_string(pick % 8) : in.text();
}

std::string message_from(fuzz::Input& in, const std::vector<std::string>& secrets) {
  const std::string yes_no = in.byte() % 2 ? "\xD5\xE6" : "\xBC\xD9";
  switch (in.byte() % 9) {
    case 0:
      return ext::make_ready(in.text());
    case 1:
      return protocol::make_ready(in.text());
    case 2:
      return "XQ:" + std::to_string(in.int16()) + ":" + std::to_string(in.int16());
    case 3:
      return "JS:" + in.text() + ":" + in.text();
    case 4:
      return "RS:" + game_field(in);
    case 5:
      return (in.byte() % 2 ? "QH:" : "ZL:") + game_field(in) + ":" + yes_no;
    case 6: {
      const std::string secret =
          secrets.empty() || in.byte() % 4 == 0 ? in.text() : secrets[in.byte() % secrets.size()];
      return "CL:" + game_field(in) + ":" + secret;
    }
    case 7:
      return in.text() + ":" + in.text();
    default:
      return in.text();
  }
}

void read_all(const std::string& text) {
  for (protocol::Receiver receiver : {protocol::Receiver::server, protocol::Receiver::client}) {
    for (const std::string& message :
         protocol::cut_delivery(text, receiver, protocol::Dialect::extended)) {
      const protocol::Fields fields = protocol::fields_of(message);
      (void)ext::game_of(fields);
      (void)ext::answer_of(fields);
      (void)ext::secret_of(fields);
      (void)ext::seconds_of(fields);
      if (const auto start = ext::start_of(fields)) require(ext::is_secret(start->secret));
      if (const auto result = ext::result_of(fields)) (void)ext::record_result(*result);
      if (const auto resumed = ext::resumed_of(fields)) {
        require(resumed->moves.size() <= ext::moves_limit);
        require(ext::resumed_of(protocol::fields_of(ext::make_resumed(*resumed))) == resumed);
      }
    }
  }
  const std::string name = ext::make_rival_name(1, text);
  require(protocol::cut_delivery(name, protocol::Receiver::client, protocol::Dialect::extended)
              .size() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_all(std::string(reinterpret_cast<const char*>(data), size));

  fuzz::Input in(data, size);
  server::ConnectionTable table;
  World world;
  std::vector<std::string> open;
  std::vector<server::Link> links;  // of the open connections, side by side
  std::set<std::string> speakers;   // connections that ever sent the mark
  world.speakers = &speakers;
  std::vector<std::string> secrets;
  world.secrets = &secrets;
  server::ServerLogic logic(table, world, world, world);
  Clock clock;
  logic.games().set_clock(clock);
  logic.set_move_limit(std::chrono::seconds(in.byte() % 4 * 10));
  int next_port = 1;

  while (!in.done()) {
    const std::uint8_t step = in.byte();
    if (step % 5 == 0 || open.empty()) {
      open.push_back("127.0.0.1:" + std::to_string(next_port++));
      links.push_back(world.enter(open.back()));
      logic.client_entered(open.back(), links.back());
    } else if (step % 5 == 1) {
      const std::size_t which = in.byte() % open.size();
      const std::string id = open[which];
      world.leave(links[which]);  // gone before its departure is raised
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(which));
      links.erase(links.begin() + static_cast<std::ptrdiff_t>(which));
      logic.client_left(id);
    } else if (step % 5 == 2) {
      clock.at += server::extension::Milliseconds(in.byte() * 1000);
      logic.games().expire();
    } else {
      const std::string& id = open[in.byte() % open.size()];
      std::string delivery = message_from(in, secrets);
      for (int more = step >> 3 & 3; more > 0; --more) delivery += message_from(in, secrets);
      // The extension's verbs are the client's own, so a sender of any of them is a speaker.
      for (const std::string& message : protocol::cut_delivery(delivery, protocol::Receiver::server,
                                                               protocol::Dialect::extended)) {
        const protocol::Fields fields = protocol::fields_of(message);
        if (!fields.empty() && (ext::offers_mark(fields, 3) || fields[0] == ext::verb::resume ||
                                fields[0] == ext::verb::resign || fields[0] == ext::verb::draw ||
                                fields[0] == ext::verb::rematch)) {
          speakers.insert(id);
        }
      }
      logic.data_arrived(id, delivery);
    }
    require(logic.games().game_count() <= open.size());
    require(table.row_count() == static_cast<int>(open.size()));
  }
  return 0;
}
