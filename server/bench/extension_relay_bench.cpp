// Prints what a relayed move costs the server's rules in a game of the six messages and in a
// game of the protocol extension (which keeps the move, checks the turn and restarts the clock),
// with many players connected: rounds alternate between the two, medians and their ratio.
#include <server/server_logic.h>

#include <protocol/extension.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace ext = protocol::extension;

class Silent : public server::Transport, public server::LogSink, public server::CountDisplay {
 public:
  void send(server::Link, std::string_view text) override {
    bytes += text.size();
    if (text.starts_with("DSXQ")) ++relayed;
  }
  void set_port(std::int32_t) override {}
  void log(std::string_view text, int) override { bytes += text.size(); }
  void show_online_count(std::string_view) override {}
  std::size_t bytes = 0;
  long relayed = 0;
};

std::string id_of(int i) {
  return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
         std::to_string(i % 256) + ":" + std::to_string(1024 + i % 60000);
}

constexpr int players = 1000;
constexpr int moves_per_game = 200;  // fewer than a board holds, so every move is relayed
constexpr int games_per_round = 200;
constexpr int rounds = 9;

std::vector<std::string> move_texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < moves_per_game; ++i) {
    texts.push_back("XQ:" + std::to_string(50 + 50 * (i % 15)) + ":" +
                    std::to_string(50 + 50 * (i / 15)));
  }
  return texts;
}

// Nanoseconds per relayed move over one round of games between `a` and `b`; `next_game`
// starts the next game with the first mover as white.
template <typename NextGame>
double round_of(server::ServerLogic& logic, const std::vector<std::string>& moves,
                NextGame next_game) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (int g = 0; g < games_per_round; ++g) {
    const auto [white, black] = next_game();
    const auto start = Clock::now();
    for (int i = 0; i < moves_per_game; ++i) {
      logic.data_arrived(i % 2 == 0 ? white : black, moves[static_cast<std::size_t>(i)]);
    }
    spent += Clock::now() - start;
  }
  return std::chrono::duration<double, std::nano>(spent).count() /
         (games_per_round * moves_per_game);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  server::ConnectionTable table;
  Silent silent;
  server::ServerLogic logic(table, silent, silent, silent);
  for (int i = 0; i < players; ++i) logic.client_entered(id_of(i), nullptr);
  const std::string a = id_of(players - 4), b = id_of(players - 3);  // the six messages
  const std::string c = id_of(players - 2), d = id_of(players - 1);  // the extension
  logic.data_arrived(a, "NC:a:OK");
  logic.data_arrived(b, "NC:b:OK");
  logic.data_arrived(c, ext::make_ready("c"));
  logic.data_arrived(d, ext::make_ready("d"));
  const std::vector<std::string> moves = move_texts();

  // A game of the six has no end on the server: the next one simply goes on.
  const auto design_game = [&] { return std::pair{a, b}; };
  // A game of the extension ends by resignation and the rematch swaps the colours.
  ext::GameNumber game = 1;
  std::string white = c, black = d;
  const auto extension_game = [&] {
    logic.data_arrived(white, ext::make_resign(game));
    logic.data_arrived(white, ext::make_rematch(game, true));
    logic.data_arrived(black, ext::make_rematch(game, true));
    ++game;
    std::swap(white, black);
    return std::pair{white, black};
  };

  std::vector<double> design, extension;
  for (int r = 0; r < rounds; ++r) {
    design.push_back(round_of(logic, moves, design_game));
    extension.push_back(round_of(logic, moves, extension_game));
  }
  std::printf("%d players, %d rounds of %d games of %d moves, alternating\n", players, rounds,
              games_per_round, moves_per_game);
  std::printf("relayed move, six messages: median %.0f ns (min %.0f, max %.0f)\n", median(design),
              *std::min_element(design.begin(), design.end()),
              *std::max_element(design.begin(), design.end()));
  std::printf("relayed move, extension:    median %.0f ns (min %.0f, max %.0f)\n",
              median(extension), *std::min_element(extension.begin(), extension.end()),
              *std::max_element(extension.begin(), extension.end()));
  std::printf("ratio extension / six: %.2f\n", median(extension) / median(design));
  // Every move must have gone on, or the figures would flatter the extension.
  const long expected = 2L * rounds * games_per_round * moves_per_game;
  std::printf("moves relayed: %ld of %ld\n", silent.relayed, expected);
  return silent.relayed == expected ? 0 : 1;
}
