/*
 * Turns the command-line words into Options. Each of --level, --seed and --nodes takes the next
 * word as its value, and a later repeat overrides an earlier one. --help, --version or the first
 * bad word ends parsing at once, with a text to print and an exit status in place of a run.
 */
#include "options.h"

#include <charconv>

namespace brain {
namespace {

constexpr const char* usage =
    "usage: fiar_brain [--level easy|medium|hard] [--seed N] [--nodes N]\n"
    "Plays five in a row (exactly five wins) by the gomoku AI manager protocol on standard input\n"
    "and output. --level: how strongly it plays (hard by default). --seed: the seed of the\n"
    "easier levels' chance, a whole number from 0 (1 by default). --nodes: search this many\n"
    "positions a move and never read the clock, so that a match does not depend on the\n"
    "machine's load (the manager's turn is not watched then).\n";

Options stop_with(int status, std::string text) {
  Options o;
  o.run = false;
  o.status = status;
  o.text = std::move(text);
  return o;
}

// Status 2 with the reason, then the usage; main prints any nonzero status's text to standard
// error.
Options bad(const std::string& why) { return stop_with(2, "fiar_brain: " + why + "\n" + usage); }

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& key = args[i];
    if (key == "--help" || key == "-h") return stop_with(0, usage);
    if (key == "--version") return stop_with(0, "fiar_brain 1.1\n");
    if (key != "--level" && key != "--seed" && key != "--nodes")
      return bad("unknown option " + key);
    // A known option as the last word has no value to take.
    if (i + 1 == args.size()) return bad(key + " wants a value");
    const std::string& value = args[++i];
    if (key == "--level") {
      const auto level = engine::level_named(value);
      if (!level) return bad("unknown level " + value + " (easy, medium or hard)");
      o.level = *level;
    } else {
      std::uint64_t& target = key == "--seed" ? o.seed : o.nodes;
      // Both the error code and the end pointer are checked, so "-1", "12x" and values past 2^64-1
      // are all refused.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), target);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return bad(key + " wants a whole number from 0 to 18446744073709551615, not " + value);
    }
  }
  return o;
}

}  // namespace brain
