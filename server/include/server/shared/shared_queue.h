#pragma once
// One waiting queue for several match servers, kept in Redis, and the way moves and departures
// travel between the servers' players.
//
// - The queue is a Redis sorted set of entries "server|connection|client_id" scored by the time
//   each became ready. A ready player runs a Lua script that takes the oldest entry of a live
//   server or else adds the player: one step in Redis, no retries however many servers race (a
//   transaction would have to watch the queue and start again whenever another server changed
//   it), and the pairing is written to the waiting player's server in that same step.
// - Each server reads its own Redis stream (its inbox); the others append pairings, moves and
//   departures for its players there. A stream keeps what arrives while its reader reconnects,
//   which a publish to nobody would lose; what has been read is trimmed away.
// - Each server says it is alive with a key that lapses; one that stops is taken as gone after a
//   grace period, and the players whose rivals were on it are told the rivals left.
// - A pairing cannot be lost with its reply: the script also writes it to the newcomer's own
//   inbox, numbered by the offer. Whichever of reply and inbox comes first settles the offer and
//   the other is ignored. A player whose reply the link lost waits in no queue until the inbox,
//   read on after reconnecting, gives the pairing or a mark this server wrote after it: only
//   then is it known that the script never paired it. Likewise a server back from an outage
//   puts its waiting players back in the shared queue only after reading that mark, once the
//   pairings taken of its queued players meanwhile have reached them.
// - Without Redis the server pairs its own players (its queue's share comes back to it), buffers
//   what it has to say to the others, and rejoins when Redis returns. Nobody learns on which
//   server a rival plays: players see the same "ST", "DSXQ" and "DSLK" as ever.
#include <server/seams.h>
#include <server/server_logic.h>
#include <server/shared/redis_address.h>
#include <server/shared/redis_link.h>
#include <server/shared_pairing.h>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class SharedQueue : public QObject, public SharedPairing {
  Q_OBJECT

 public:
  struct Timing {
    std::chrono::milliseconds heartbeat{1000};  // how often a server says it is alive
    std::chrono::milliseconds alive_for{3000};  // how long its word holds
    RedisLink::Timing link;
  };
  // Messages kept for other servers while Redis is away; beyond this the newest are dropped.
  static constexpr std::size_t outbox_limit = 100000;

  SharedQueue(ServerLogic& logic, LogSink& log, RedisAddress address, Timing timing,
              QObject* parent = nullptr);
  SharedQueue(ServerLogic& logic, LogSink& log, RedisAddress address, QObject* parent = nullptr)
      : SharedQueue(logic, log, std::move(address), Timing{}, parent) {}
  ~SharedQueue() override;

  void start();
  // Ready players go to the shared queue now (Redis is reachable and this server has rejoined).
  bool shared() const { return shared_; }
  const std::string& server_name() const { return name_; }
  // This server stops: the rivals of its players on other servers are told now, its players
  // leave the shared queue, and the others take it as gone at once rather than when its word
  // lapses. `done` runs when Redis has taken all that, when the link goes, or at once without
  // Redis.
  void leave(std::function<void()> done);

  bool take_ready(ConnectionNumber player, std::string_view client_id) override;
  void relay_move(ConnectionNumber rival, std::string_view x, std::string_view y) override;
  void game_over(ConnectionNumber rival) override;
  void player_left(ConnectionNumber player) override;

 signals:
  // The server pairs through the shared queue from now on / alone from now on.
  void joined();
  void parted();

 private:
  struct Remote {  // a player on another server, rival of one of ours
    std::string server, connection, client_id;
    ConnectionNumber partner;  // ours
  };
  using Fields = std::map<std::string, std::string>;
  struct Offer {  // a ready player sent to the shared queue, until the outcome is known
    ConnectionNumber player;
    std::string entry;
  };

  std::string key(std::string_view kind, std::string_view server = {}) const;
  std::string entry_of(ConnectionNumber player, std::string_view client_id) const;

  void link_up();
  void rejoin(bool declared_gone);
  void link_down();
  void say_alive();
  void check_peers();
  void peer_gone(const std::string& server);

  bool offer(ConnectionNumber player, std::string_view client_id);
  void answer_ready(std::uint64_t offer, const redisReply* reply);
  void take_pairing(const Offer& offer, const std::string& rival_entry, bool rival_white);
  void take_pairing_copy(std::uint64_t number, const std::string& rival_entry, bool rival_white);
  void release_unanswered(std::uint64_t below);
  bool release_held(ConnectionNumber player);
  void offer_waiting_players();
  bool take_waiting_here(ConnectionNumber player);
  void seat_here(ConnectionNumber rival, bool rival_white, ConnectionNumber player);
  void unqueue(ConnectionNumber player);

  void read_inbox();
  void take_batch(const redisReply* reply);
  void take_message(const Fields& message);
  void send_to(const std::string& server, std::vector<std::string> fields);

  ConnectionNumber remember(Remote remote);
  void forget(ConnectionNumber number);
  ConnectionNumber number_of(const std::string& server, const std::string& connection,
                             ConnectionNumber partner) const;

  ServerLogic& logic_;
  LogSink& log_;
  RedisAddress address_;
  Timing timing_;
  std::string name_;  // this server's name among the servers, new for every run
  RedisLink commands_;
  RedisLink inbox_;
  QTimer heartbeat_;
  QTimer first_try_;

  bool shared_ = false;
  bool alone_said_ = false;
  bool reading_ = false;
  std::string last_read_ = "0";
  std::chrono::steady_clock::time_point joined_at_;

  // Our players in the shared queue as far as we know, oldest first, with their entries.
  std::deque<std::pair<ConnectionNumber, std::string>> queued_;
  // Offers sent whose outcome neither the reply nor the inbox has told yet, by number.
  std::unordered_map<std::uint64_t, Offer> open_offers_;
  std::uint64_t next_offer_ = 1;
  // Open offers whose reply the link lost, settled by their pairing in the inbox or by a mark
  // this server wrote there after them.
  std::set<std::uint64_t> unanswered_;
  // The mark written on rejoining, until which this server's waiting players stay here.
  std::uint64_t awaited_mark_ = 0;
  // When each of our players last became ready (milliseconds of the wall clock, which all
  // servers share closely enough): its place in the queue.
  std::unordered_map<ConnectionNumber, long long> ready_at_;
  std::unordered_map<ConnectionNumber, Remote> remotes_;
  std::map<std::string, ConnectionNumber> remote_numbers_;  // server|connection|partner
  std::unordered_map<ConnectionNumber, std::vector<ConnectionNumber>> partners_;
  ConnectionNumber next_remote_ = first_remote_number;
  std::set<std::string> gone_servers_;
  std::vector<std::vector<std::string>> outbox_;  // XADD commands waiting for Redis
};

}  // namespace server
