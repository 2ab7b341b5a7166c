#include <server/shared/shared_queue.h>

#include <chronicle/log_category.h>

#include <hiredis/hiredis.h>

#include <server_shared_embedded.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <span>

namespace server {

namespace {

using chronicle::LogCategory;
using Clock = std::chrono::steady_clock;

// GBK log texts.
constexpr std::string_view alone_before =
    "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB9\xB2\xCF\xED\xB6\xD3\xC1\xD0 ";  // 无法连接共享队列
constexpr std::string_view alone_after =
    "\xA3\xAC\xB1\xBE\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xA5\xB6\xC0\xC5\xE4\xB6\xD4";  // ，本服务器单独配对
constexpr std::string_view joined_before =
    "\xD2\xD1\xBC\xD3\xC8\xEB\xB9\xB2\xCF\xED\xB6\xD3\xC1\xD0 ";       // 已加入共享队列
constexpr std::string_view peer_before = "\xB7\xFE\xCE\xF1\xC6\xF7 ";  // 服务器
constexpr std::string_view peer_after =
    " \xD2\xD1\xCD\xA3\xD6\xB9\xD3\xA6\xB4\xF0\xA3\xAC\xC6\xE4\xCD\xE6\xBC\xD2\xB5\xC4\xB6\xD4\xCA"
    "\xD6\xD2\xD1\xB1\xBB\xB8\xE6\xD6\xAA";  // 已停止应答，其玩家的对手已被告知

constexpr std::string_view prefix = "fiar:";
constexpr const char* inbox_bound = "100000";
constexpr std::chrono::milliseconds read_block{1000};

std::string text_of(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string fresh_name() {
  std::random_device device;
  char name[17];
  std::snprintf(name, sizeof name, "%08x%08x", device(), device());
  return name;
}

std::string reply_text(const redisReply* reply) {
  if (reply == nullptr || (reply->type != REDIS_REPLY_STRING && reply->type != REDIS_REPLY_STATUS))
    return {};
  return {reply->str, reply->len};
}

struct Entry {
  std::string server, connection, client_id;
};

Entry split_entry(std::string_view entry) {
  const std::size_t first = entry.find('|');
  const std::size_t second = first == std::string_view::npos ? first : entry.find('|', first + 1);
  if (second == std::string_view::npos) return {};
  return {std::string(entry.substr(0, first)),
          std::string(entry.substr(first + 1, second - first - 1)),
          std::string(entry.substr(second + 1))};
}

std::uint64_t number_of_offer(std::string_view text) {
  std::uint64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

ConnectionNumber connection_number(std::string_view text) {
  ConnectionNumber number = no_connection;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

SharedQueue::SharedQueue(ServerLogic& logic, LogSink& log, RedisAddress address, Timing timing,
                         QObject* parent)
    : QObject(parent),
      logic_(logic),
      log_(log),
      address_(std::move(address)),
      timing_(timing),
      name_(fresh_name()),
      commands_(address_.host, address_.port, timing.link),
      inbox_(address_.host, address_.port, timing.link) {
  heartbeat_.setInterval(timing_.heartbeat);
  connect(&heartbeat_, &QTimer::timeout, this, [this] {
    say_alive();
    check_peers();
  });
  first_try_.setSingleShot(true);
  first_try_.setInterval(timing_.link.connect_time);
  connect(&first_try_, &QTimer::timeout, this, [this] {
    if (!shared_) link_down();
  });
  connect(&commands_, &RedisLink::came_up, this, &SharedQueue::link_up);
  connect(&commands_, &RedisLink::went_down, this, &SharedQueue::link_down);
  connect(&inbox_, &RedisLink::came_up, this, &SharedQueue::read_inbox);
}

SharedQueue::~SharedQueue() { logic_.set_shared_pairing(nullptr); }

void SharedQueue::start() {
  logic_.set_shared_pairing(this);
  commands_.start();
  inbox_.start();
  heartbeat_.start();
  first_try_.start();
}

std::string SharedQueue::key(std::string_view kind, std::string_view server) const {
  std::string key(prefix);
  key.append(kind);
  if (!server.empty()) key.append(":").append(server);
  return key;
}

std::string SharedQueue::entry_of(ConnectionNumber player, std::string_view client_id) const {
  return name_ + "|" + std::to_string(player) + "|" + std::string(client_id);
}

// ---- joining and parting ---------------------------------------------------------------------

// A server that others took as gone while it was cut off comes back under a new name: its old
// players' rivals have been told, so it tells its own players the same.
void SharedQueue::link_up() {
  commands_.command({"EVAL", text_of(lua::come_back()), "0", std::string(prefix), name_,
                     std::to_string(timing_.alive_for.count())},
                    [this](const redisReply* reply) {
                      if (reply != nullptr)
                        rejoin(reply->type == REDIS_REPLY_INTEGER && reply->integer == 1);
                    });
}

void SharedQueue::rejoin(bool declared_gone) {
  if (declared_gone) {
    while (!remotes_.empty()) {
      const ConnectionNumber number = remotes_.begin()->first;
      logic_.rival_left(number);
      forget(number);
    }
    outbox_.clear();
    name_ = fresh_name();
    last_read_ = "0";
    say_alive();
  }
  commands_.command({"EVAL", text_of(lua::forget_server()), "1", key("queue"), name_});
  for (auto& command : std::exchange(outbox_, {})) commands_.command(command);
  shared_ = true;
  joined_at_ = Clock::now();
  queued_.clear();
  if (declared_gone) {
    // Their pairings went with the old inbox, and the rivals were told.
    release_unanswered(std::numeric_limits<std::uint64_t>::max());
    offer_waiting_players();
  } else {
    // Pairings taken while this server was away (of players it queued, and the copies of lost
    // replies) are in its inbox ahead of this mark: its players meet those rivals first, and
    // the others go back to the shared queue when the mark is read. Numbered above every offer
    // made so far.
    awaited_mark_ = next_offer_++;
    commands_.command({"XADD", key("inbox", name_), "MAXLEN", "~", inbox_bound, "*", "k", "mark",
                       "n", std::to_string(awaited_mark_)});
  }
  alone_said_ = false;
  log_.log(std::string(joined_before) + address_.text(), chronicle::number_of(LogCategory::other));
  emit joined();
}

void SharedQueue::offer_waiting_players() {
  for (const ConnectionNumber player : logic_.take_waiting_players())
    if (!offer(player, logic_.client_id_of(player))) logic_.wait_here(player);
}

// Takes `player` out of this server's own queue, if it waits there.
bool SharedQueue::take_waiting_here(ConnectionNumber player) {
  bool found = false;
  for (const ConnectionNumber waiting : logic_.take_waiting_players()) {
    if (waiting == player)
      found = true;
    else
      logic_.wait_here(waiting);
  }
  return found;
}

// Players who waited in the shared queue wait here now, in their order.
void SharedQueue::link_down() {
  const bool was_shared = std::exchange(shared_, false);
  for (const auto& [player, entry] : std::exchange(queued_, {})) logic_.wait_here(player);
  if (!alone_said_) {
    alone_said_ = true;
    log_.log(std::string(alone_before) + address_.text() + std::string(alone_after),
             chronicle::number_of(LogCategory::other));
  }
  if (was_shared) emit parted();
}

void SharedQueue::say_alive() {
  commands_.command(
      {"SET", key("alive", name_), "1", "PX", std::to_string(timing_.alive_for.count())});
}

// Only after a grace period of its own on Redis, so that servers reconnecting after Redis
// came back have said they are alive.
void SharedQueue::check_peers() {
  if (!shared_ || Clock::now() - joined_at_ < timing_.alive_for + timing_.heartbeat) return;
  std::set<std::string> peers;
  for (const auto& [number, remote] : remotes_) peers.insert(remote.server);
  for (const std::string& peer : peers) {
    commands_.command(
        {"EVAL", text_of(lua::declare_gone()), "0", std::string(prefix), peer},
        [this, peer](const redisReply* reply) {
          if (reply != nullptr && reply->type == REDIS_REPLY_INTEGER && reply->integer == 1)
            peer_gone(peer);
        });
  }
}

void SharedQueue::peer_gone(const std::string& server) {
  if (!gone_servers_.insert(server).second) return;
  std::vector<ConnectionNumber> numbers;
  for (const auto& [number, remote] : remotes_)
    if (remote.server == server) numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  for (const ConnectionNumber number : numbers) {
    logic_.rival_left(number);
    forget(number);
  }
  log_.log(std::string(peer_before) + server + std::string(peer_after),
           chronicle::number_of(LogCategory::other));
}

void SharedQueue::leave(std::function<void()> done) {
  heartbeat_.stop();
  if (!shared_) {
    done();
    return;
  }
  std::vector<ConnectionNumber> players;
  for (const auto& [player, rivals] : partners_) players.push_back(player);
  std::sort(players.begin(), players.end());
  for (const ConnectionNumber player : players) player_left(player);
  commands_.command({"EVAL", text_of(lua::forget_server()), "1", key("queue"), name_});
  // Last, so that its answer says Redis has taken everything before it.
  if (!commands_.command({"DEL", key("alive", name_)}, [done](const redisReply*) { done(); }))
    done();
}

// ---- the seam --------------------------------------------------------------------------------

bool SharedQueue::take_ready(ConnectionNumber player, std::string_view client_id) {
  ready_at_[player] = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return offer(player, client_id);
}

// Its place in the queue is the time it became ready, kept through a return to the queue.
bool SharedQueue::offer(ConnectionNumber player, std::string_view client_id) {
  if (!shared_) return false;
  std::string entry = entry_of(player, client_id);
  const std::uint64_t number = next_offer_++;
  const bool sent =
      commands_.command({"EVAL", text_of(lua::pair_or_wait()), "1", key("queue"), entry, name_,
                         std::to_string(player), std::string(client_id), std::string(prefix),
                         inbox_bound, std::to_string(ready_at_[player]), std::to_string(number)},
                        [this, number](const redisReply* reply) { answer_ready(number, reply); });
  if (!sent) return false;
  open_offers_.emplace(number, Offer{player, entry});
  queued_.emplace_back(player, std::move(entry));  // until the answer says otherwise
  return true;
}

void SharedQueue::relay_move(ConnectionNumber rival, std::string_view x, std::string_view y) {
  const auto found = remotes_.find(rival);
  if (found == remotes_.end()) return;
  const Remote& remote = found->second;
  send_to(remote.server,
          {"k", "move", "to", remote.connection, "s", name_, "c", std::to_string(remote.partner),
           "x", std::string(x), "y", std::string(y)});
}

void SharedQueue::game_over(ConnectionNumber rival) {
  const auto found = remotes_.find(rival);
  if (found == remotes_.end()) return;
  const Remote& remote = found->second;
  send_to(remote.server,
          {"k", "over", "to", remote.connection, "s", name_, "c", std::to_string(remote.partner)});
}

void SharedQueue::player_left(ConnectionNumber player) {
  ready_at_.erase(player);
  const auto queued = std::find_if(queued_.begin(), queued_.end(),
                                   [&](const auto& waiting) { return waiting.first == player; });
  if (queued != queued_.end()) {
    // Every copy of its entry goes; without Redis now, forget_server takes them on return.
    commands_.command({"ZREM", key("queue"), queued->second});
    std::erase_if(queued_, [&](const auto& waiting) { return waiting.first == player; });
  }
  const auto found = partners_.find(player);
  if (found == partners_.end()) return;
  for (const ConnectionNumber number : std::vector<ConnectionNumber>(found->second)) {
    const Remote& remote = remotes_.at(number);
    send_to(remote.server,
            {"k", "left", "to", remote.connection, "s", name_, "c", std::to_string(player)});
    forget(number);
  }
}

// ---- a ready player's answer ------------------------------------------------------------------

void SharedQueue::unqueue(ConnectionNumber player) {
  const auto found = std::find_if(queued_.begin(), queued_.end(),
                                  [&](const auto& queued) { return queued.first == player; });
  if (found != queued_.end()) queued_.erase(found);
}

// Nothing: the link went before the answer, and the script may have paired the player or not;
// the inbox will tell. Nil: it waits in the shared queue. Otherwise the rival's entry and colour.
void SharedQueue::answer_ready(std::uint64_t number, const redisReply* reply) {
  const auto open = open_offers_.find(number);
  if (open == open_offers_.end()) return;  // the inbox told first
  if (reply == nullptr) {
    // hiredis answers lost commands before it tells of the lost link, so the player is taken
    // out before the queued players go to wait on this server.
    unqueue(open->second.player);
    unanswered_.insert(number);
    return;
  }
  const Offer offer = std::move(open->second);
  open_offers_.erase(open);
  if (reply->type == REDIS_REPLY_NIL) return;
  unqueue(offer.player);
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) {
    // Redis could not run the script.
    if (logic_.has_player(offer.player)) logic_.wait_here(offer.player);
    return;
  }
  take_pairing(offer, reply_text(reply->element[0]), reply_text(reply->element[1]) == "white");
}

// The copy of a pairing the script wrote to this server's inbox, which settles the offer unless
// the reply did.
void SharedQueue::take_pairing_copy(std::uint64_t number, const std::string& rival_entry,
                                    bool rival_white) {
  const auto open = open_offers_.find(number);
  if (open == open_offers_.end()) return;
  const Offer offer = std::move(open->second);
  open_offers_.erase(open);
  unanswered_.erase(number);
  unqueue(offer.player);
  take_pairing(offer, rival_entry, rival_white);
}

void SharedQueue::take_pairing(const Offer& offer, const std::string& rival_entry,
                               bool rival_white) {
  const Entry rival = split_entry(rival_entry);
  if (rival.server == name_) {
    seat_here(connection_number(rival.connection), rival_white, offer.player);
  } else if (logic_.has_player(offer.player)) {
    const ConnectionNumber number =
        remember({rival.server, rival.connection, rival.client_id, offer.player});
    logic_.pair_with_remote(offer.player, !rival_white, number, rival.client_id);
  } else {
    // Gone before the answer came: the rival has been told of the pairing, so it learns of this.
    send_to(rival.server, {"k", "left", "to", rival.connection, "s", name_, "c",
                           split_entry(offer.entry).connection});
  }
}

// Settles the lost reply of `player`, if it has one.
bool SharedQueue::release_held(ConnectionNumber player) {
  for (const std::uint64_t number : unanswered_) {
    const auto open = open_offers_.find(number);
    if (open == open_offers_.end() || open->second.player != player) continue;
    open_offers_.erase(open);
    unanswered_.erase(number);
    return true;
  }
  return false;
}

// The players whose replies were lost, up to the offer `below`, and whose pairings the inbox did
// not hold: the script never paired them, or their rivals have been told they left. They are
// ready like any other.
void SharedQueue::release_unanswered(std::uint64_t below) {
  while (!unanswered_.empty() && *unanswered_.begin() < below) {
    const std::uint64_t number = *unanswered_.begin();
    unanswered_.erase(unanswered_.begin());
    const auto open = open_offers_.find(number);
    if (open == open_offers_.end()) continue;
    const ConnectionNumber player = open->second.player;
    open_offers_.erase(open);
    if (logic_.has_player(player) && !offer(player, logic_.client_id_of(player)))
      logic_.wait_here(player);
  }
}

// Both players on this server. One that left while Redis answered gives the other its place
// back in the queue.
void SharedQueue::seat_here(ConnectionNumber rival, bool rival_white, ConnectionNumber player) {
  if (rival != player) unqueue(rival);
  const bool rival_here = logic_.has_player(rival);
  const bool player_here = logic_.has_player(player);
  if (rival_here && player_here) {
    if (rival_white)
      logic_.pair_players(rival, player);
    else
      logic_.pair_players(player, rival);
    return;
  }
  if (!rival_here && !player_here) return;
  const ConnectionNumber left_alone = rival_here ? rival : player;
  if (!offer(left_alone, logic_.client_id_of(left_alone))) logic_.wait_here(left_alone);
}

// ---- the inbox --------------------------------------------------------------------------------

void SharedQueue::read_inbox() {
  if (reading_) return;
  reading_ = inbox_.command({"XREAD", "COUNT", "1000", "BLOCK", std::to_string(read_block.count()),
                             "STREAMS", key("inbox", name_), last_read_},
                            [this](const redisReply* reply) {
                              reading_ = false;
                              if (reply == nullptr) return;  // read again once the link is back
                              take_batch(reply);
                              read_inbox();
                            });
}

// [[stream, [[id, [field, value, ...]], ...]]], or nil when nothing came.
void SharedQueue::take_batch(const redisReply* reply) {
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 1 || reply->element[0]->elements != 2)
    return;
  const redisReply* entries = reply->element[0]->element[1];
  for (std::size_t i = 0; i < entries->elements; ++i) {
    const redisReply* item = entries->element[i];
    if (item->elements != 2) continue;
    last_read_ = reply_text(item->element[0]);
    Fields message;
    const redisReply* fields = item->element[1];
    for (std::size_t f = 0; f + 1 < fields->elements; f += 2)
      message[reply_text(fields->element[f])] = reply_text(fields->element[f + 1]);
    take_message(message);
  }
  // What has been read is not needed again: the inbox holds only what is on its way.
  if (entries->elements > 0)
    commands_.command({"XTRIM", key("inbox", name_), "MINID", "~", last_read_});
}

void SharedQueue::take_message(const Fields& message) {
  const auto field = [&](const char* name) {
    const auto found = message.find(name);
    return found == message.end() ? std::string() : found->second;
  };
  const std::string kind = field("k");
  const ConnectionNumber to = connection_number(field("to"));
  const std::string server = field("s");
  const std::string connection = field("c");
  if (kind == "paired")
    return take_pairing_copy(number_of_offer(field("n")), field("rival"),
                             field("colour") == "white");
  if (kind == "mark") {
    const std::uint64_t number = number_of_offer(field("n"));
    release_unanswered(number);
    if (number == awaited_mark_) {
      awaited_mark_ = 0;
      offer_waiting_players();
    }
    return;
  }
  if (gone_servers_.count(server)) return;
  if (kind == "pair") {
    // Or taken from the queue while this server was away, before its entries left it: the
    // player still waits here, or its reply was lost and it waits for word.
    const bool waiting = std::any_of(queued_.begin(), queued_.end(),
                                     [&](const auto& queued) { return queued.first == to; }) ||
                         release_held(to) || take_waiting_here(to);
    if (waiting && logic_.has_player(to)) {
      unqueue(to);
      const std::string client_id = field("id");
      logic_.pair_with_remote(to, field("colour") == "white",
                              remember({server, connection, client_id, to}), client_id);
    } else {
      // Left, or waiting here since Redis went away: the newcomer's rival has gone.
      send_to(server, {"k", "left", "to", connection, "s", name_, "c", std::to_string(to)});
    }
  } else if (kind == "move") {
    if (number_of(server, connection, to) != no_connection)
      logic_.deliver_move(to, field("x"), field("y"));
    else  // a game this server does not know, as after a Redis that lost its data: it is over
      send_to(server, {"k", "left", "to", connection, "s", name_, "c", std::to_string(to)});
  } else if (kind == "over") {
    if (number_of(server, connection, to) != no_connection) logic_.rival_game_over(to);
  } else if (kind == "left") {
    const ConnectionNumber number = number_of(server, connection, to);
    if (number == no_connection) return;
    logic_.rival_left(number);
    forget(number);
  }
}

void SharedQueue::send_to(const std::string& server, std::vector<std::string> fields) {
  if (gone_servers_.count(server)) return;
  std::vector<std::string> command{"XADD", key("inbox", server), "MAXLEN", "~", inbox_bound, "*"};
  command.insert(command.end(), std::make_move_iterator(fields.begin()),
                 std::make_move_iterator(fields.end()));
  if (shared_ && commands_.command(command)) return;
  if (outbox_.size() < outbox_limit) outbox_.push_back(std::move(command));
}

// ---- players on other servers ----------------------------------------------------------------

ConnectionNumber SharedQueue::remember(Remote remote) {
  const std::string key =
      remote.server + "|" + remote.connection + "|" + std::to_string(remote.partner);
  const auto known = remote_numbers_.find(key);
  if (known != remote_numbers_.end()) forget(known->second);
  const ConnectionNumber number = next_remote_++;
  remote_numbers_[key] = number;
  partners_[remote.partner].push_back(number);
  remotes_.emplace(number, std::move(remote));
  return number;
}

void SharedQueue::forget(ConnectionNumber number) {
  const auto found = remotes_.find(number);
  if (found == remotes_.end()) return;
  const Remote& remote = found->second;
  remote_numbers_.erase(remote.server + "|" + remote.connection + "|" +
                        std::to_string(remote.partner));
  const auto partner = partners_.find(remote.partner);
  if (partner != partners_.end()) {
    std::erase(partner->second, number);
    if (partner->second.empty()) partners_.erase(partner);
  }
  remotes_.erase(found);
}

ConnectionNumber SharedQueue::number_of(const std::string& server, const std::string& connection,
                                        ConnectionNumber partner) const {
  const auto found =
      remote_numbers_.find(server + "|" + connection + "|" + std::to_string(partner));
  return found == remote_numbers_.end() ? no_connection : found->second;
}

}  // namespace server
