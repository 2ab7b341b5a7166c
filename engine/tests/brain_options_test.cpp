/*
 * Table-driven tests of parse_options: each Case gives command-line arguments and what should
 * follow. When the brain is to run, the parsed level, seed and node budget must match. When it is
 * not, the options must carry text to print instead, a usage or a version, with exit status 0 for
 * help or version and 2 for a bad option, even when --help comes after it. Seeds take the whole
 * unsigned 64-bit range, and anything outside it or not a plain number is refused.
 */
#include <gtest/gtest.h>
#include <options.h>

#include <string>
#include <vector>

namespace {

using brain::parse_options;

// Level and seed are compared only when run is true, so the refusing cases fill in hard and 1
// without their being checked.
struct Case {
  const char* name;
  std::vector<std::string> args;
  bool run;
  int status;
  engine::Level level;
  std::uint64_t seed;
  // Zero means no node budget, and every case that does not pass --nodes expects it.
  std::uint64_t nodes = 0;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, RunsOrExitsWithTheRightStatus) {
  const auto& c = GetParam();
  const brain::Options o = parse_options(c.args);
  EXPECT_EQ(o.run, c.run);
  EXPECT_EQ(o.status, c.status);
  if (o.run) {
    EXPECT_EQ(o.level, c.level);
    EXPECT_EQ(o.seed, c.seed);
    EXPECT_EQ(o.nodes, c.nodes);
  } else {
    EXPECT_FALSE(o.text.empty());  // a usage or a version to print
  }
}

constexpr auto hard = engine::Level::hard;

// The lambda makes each case's name its test name, so names must be unique and use only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        Case{"NoneMeansHardWithSeedOne", {}, true, 0, hard, 1},
        Case{"LevelAndSeed", {"--level", "easy", "--seed", "42"}, true, 0, engine::Level::easy, 42},
        Case{"LargestSeed",
             {"--seed", "18446744073709551615"},
             true,
             0,
             hard,
             18446744073709551615ull},
        Case{"Help", {"--help"}, false, 0, hard, 1},
        Case{"HelpAfterABadOptionStillNamesTheFault", {"--seed", "x", "--help"}, false, 2, hard, 1},
        Case{"Version", {"--version"}, false, 0, hard, 1},
        Case{"SeedNotANumber", {"--seed", "abc"}, false, 2, hard, 1},
        Case{"SeedNegative", {"--seed", "-1"}, false, 2, hard, 1},
        Case{"SeedTooLarge", {"--seed", "18446744073709551616"}, false, 2, hard, 1},
        Case{"SeedEmpty", {"--seed", ""}, false, 2, hard, 1},
        Case{"UnknownLevel", {"--level", "expert"}, false, 2, hard, 1},
        Case{"LevelWithoutValue", {"--level"}, false, 2, hard, 1},
        Case{"UnknownOption", {"--depth", "3"}, false, 2, hard, 1},
        Case{"NodeBudget",
             {"--nodes", "140000", "--level", "medium"},
             true,
             0,
             engine::Level::medium,
             1,
             140000},
        Case{"NodesNotANumber", {"--nodes", "1e5"}, false, 2, hard, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
