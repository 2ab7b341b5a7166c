#include <client/link_texts.h>
#include <client/server_link.h>
#include <client/texts.h>

#include <algorithm>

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

bool ServerLink::start(const ServerAddress& configured) {
  seams_.panel.show_recent(seams_.memory.recent());
  seams_.panel.show_address(address_text(configured));
  if (attempt(configured)) return true;
  // The box as ever; the window no longer ends with it.
  seams_.dialogs.inform(text::connect_failed, text::hint, BoxIcon::none);
  return false;
}

bool ServerLink::connect_text(std::string_view text) {
  const std::optional<ServerAddress> address = parse_server_address(text);
  if (!address) {
    // Nothing is tried: a connection that stands stays.
    if (state_ == LinkState::connected) {
      seams_.controls.set_status(status::bad_address);
    } else {
      show_offline(status::bad_address);
    }
    return false;
  }
  return attempt(*address);
}

bool ServerLink::reconnect() { return attempt(server_); }

void ServerLink::lost() {
  state_ = LinkState::lost;
  seams_.controls.set_status(status::connection_lost);
  seams_.controls.set_ready_button(text::ready, false);
  seams_.panel.set_connect_button(text::reconnect, true);
}

bool ServerLink::attempt(const ServerAddress& address) {
  // A loss is made good only by the same server; another one starts afresh.
  const bool after_loss = state_ == LinkState::lost && address == server_;
  server_ = address;
  seams_.panel.set_connect_button(text::connect, false);
  seams_.controls.set_status(status::connecting);
  const ConnectOutcome outcome = seams_.connector.connect_to(address);
  if (outcome != ConnectOutcome::connected) {
    // The old connection, if any, is gone with the attempt: a later press tries again.
    state_ = after_loss ? LinkState::lost : LinkState::offline;
    show_offline(outcome_reason(outcome));
    return false;
  }
  state_ = LinkState::connected;
  const std::string reached = address_text(address);
  const std::vector<std::string> recent = with_reached(seams_.memory.recent(), reached);
  seams_.memory.set_recent(recent);
  seams_.panel.show_recent(recent);
  seams_.panel.show_address(reached);
  seams_.panel.set_connect_button(text::connected, false);
  if (after_loss && after_reconnect_ && after_reconnect_()) return true;
  seams_.controls.set_status(status::idle);
  seams_.controls.set_ready_button(text::ready, true);
  return true;
}

void ServerLink::show_offline(std::string_view reason) {
  seams_.controls.set_status(std::string(status::not_connected) + std::string(reason));
  seams_.controls.set_ready_button(text::ready, false);
  seams_.panel.set_connect_button(state_ == LinkState::lost ? text::reconnect : text::connect,
                                  true);
}

}  // namespace client
