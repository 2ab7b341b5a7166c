#include <client/link_texts.h>
#include <client/server_link.h>
#include <client/texts.h>

#include <algorithm>
#include <utility>

namespace client {

std::vector<std::string> with_reached(std::vector<std::string> recent, const std::string& reached) {
  std::erase(recent, reached);
  recent.insert(recent.begin(), reached);
  if (recent.size() > remembered_servers) recent.resize(remembered_servers);
  return recent;
}

std::string_view outcome_reason(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::unknown_host:
      return status::unknown_host;
    case ConnectOutcome::refused:
      return status::refused;
    case ConnectOutcome::no_answer:
      return status::no_answer;
    case ConnectOutcome::unreachable:
      return status::unreachable;
    case ConnectOutcome::connected:
    case ConnectOutcome::failed:
      break;
  }
  return status::failed;
}

ServerLink::ServerLink(const Seams& seams) : seams_(seams) {}

void ServerLink::start(const ServerAddress& configured) {
  seams_.panel.show_recent(seams_.memory.recent());
  seams_.panel.show_address(address_text(configured));
  starting_ = true;
  attempt(configured);
}

void ServerLink::connect_text(std::string_view text) {
  const std::optional<ServerAddress> address = parse_server_address(text);
  if (!address) {
    // Nothing is tried: a connection that stands, or an attempt under way, stays.
    if (state_ == LinkState::connected || state_ == LinkState::connecting) {
      seams_.controls.set_status(status::bad_address);
    } else {
      show_offline(status::bad_address);
    }
    return;
  }
  starting_ = false;
  attempt(*address);
}

void ServerLink::reconnect() {
  starting_ = false;
  attempt(server_);
}

void ServerLink::lost() {
  state_ = LinkState::lost;
  returns_left_ = holds_seat_ && holds_seat_() ? return_attempts : 0;
  seams_.controls.set_status(returning() ? std::string(status::connection_lost) +
                                               std::string(status::going_back)
                                         : std::string(status::connection_lost));
  seams_.controls.set_ready_button(text::ready, false);
  seams_.panel.set_connect_button(text::reconnect, true);
}

// A fresh attempt each time, even over one still waiting: a request sent while the path was
// down may sit in the system's growing back-off long after the path is back.
void ServerLink::retry_due() {
  if (returns_left_ == 0) return;
  if (state_ == LinkState::connected || !holds_seat_ || !holds_seat_()) {
    returns_left_ = 0;
    return;
  }
  --returns_left_;
  reconnect();
}

void ServerLink::attempt(const ServerAddress& address) {
  // A loss is made good only by the same server; another one starts afresh.
  const bool same = address == server_;
  after_loss_ =
      same && (state_ == LinkState::lost || (state_ == LinkState::connecting && after_loss_));
  if (!same) returns_left_ = 0;
  server_ = address;
  state_ = LinkState::connecting;
  seams_.panel.set_connect_button(text::connect, false);
  seams_.controls.set_status(status::connecting);
  seams_.controls.set_ready_button(text::ready, false);
  seams_.connector.connect_to(address);
}

void ServerLink::attempt_ended(ConnectOutcome outcome) {
  if (state_ != LinkState::connecting) return;
  if (outcome != ConnectOutcome::connected) {
    // The old connection, if any, is gone with the attempt: a later press tries again.
    state_ = after_loss_ ? LinkState::lost : LinkState::offline;
    show_offline(outcome_reason(outcome));
    // The box as ever; the window no longer ends with it.
    if (std::exchange(starting_, false))
      seams_.dialogs.inform(text::connect_failed, text::hint, BoxIcon::none);
    return;
  }
  starting_ = false;
  returns_left_ = 0;
  state_ = LinkState::connected;
  const std::string reached = address_text(server_);
  const std::vector<std::string> recent = with_reached(seams_.memory.recent(), reached);
  seams_.memory.set_recent(recent);
  seams_.panel.show_recent(recent);
  seams_.panel.show_address(reached);
  seams_.panel.set_connect_button(text::connected, false);
  if (std::exchange(after_loss_, false) && after_reconnect_ && after_reconnect_()) return;
  seams_.controls.set_status(status::idle);
  seams_.controls.set_ready_button(text::ready, true);
}

void ServerLink::show_offline(std::string_view reason) {
  seams_.controls.set_status(std::string(status::not_connected) + std::string(reason) +
                             std::string(returning() ? status::going_back : ""));
  seams_.controls.set_ready_button(text::ready, false);
  seams_.panel.set_connect_button(state_ == LinkState::lost ? text::reconnect : text::connect,
                                  true);
}

}  // namespace client
