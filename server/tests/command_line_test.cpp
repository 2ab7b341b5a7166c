// match_server's command line: options read into ServerOptions, help and version, mistakes.
#include <server/command_line.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// read_command_line gets the whole list, so a program path is put first as argument zero.
server::CommandLine read(const std::vector<QString>& after_program) {
  QStringList arguments{QStringLiteral("/usr/libexec/five-in-a-row/match_server")};
  for (const QString& a : after_program) arguments << a;
  return server::read_command_line(arguments);
}

TEST(CommandLine, WithoutOptionsTheServerRunsAsItAlwaysHas) {
  const server::CommandLine line = read({});
  ASSERT_TRUE(line.options.has_value());
  // The defaults used when nothing is given: port 19730, any address (0), 256 per address and a
  // 300-second move limit.
  EXPECT_EQ(line.options->port, 19730);
  EXPECT_EQ(line.options->listen_address, 0u);
  EXPECT_FALSE(line.options->redis.has_value()) << "pairs alone";
  EXPECT_EQ(line.options->per_address, 256);
  EXPECT_EQ(line.options->move_limit_seconds, 300);
}

TEST(CommandLine, RedisNamesTheSharedQueue) {
  const server::CommandLine line = read({"--redis", "redis://192.0.2.20:6380"});
  ASSERT_TRUE(line.options.has_value()) << line.output;
  ASSERT_TRUE(line.options->redis.has_value());
  EXPECT_EQ(line.options->redis->host, "192.0.2.20");
  EXPECT_EQ(line.options->redis->port, 6380);
}

TEST(CommandLine, LimitsAreReadAndZeroMeansNone) {
  // Each case gives the arguments and the two limits expected, with the other limit at its
  // default.
  const struct {
    std::vector<QString> arguments;
    int per_address;
    std::int32_t move_limit;
  } cases[] = {
      {{"--per-address", "16"}, 16, 300},
      {{"--per-address=0", "--move-limit=0"}, 0, 0},
      {{"--move-limit", "86400"}, 256, 86400},
  };
  for (const auto& c : cases) {
    const server::CommandLine line = read(c.arguments);
    ASSERT_TRUE(line.options.has_value()) << line.output;
    EXPECT_EQ(line.options->per_address, c.per_address);
    EXPECT_EQ(line.options->move_limit_seconds, c.move_limit);
  }
}

TEST(CommandLine, OptionsAreReadInEitherSpelling) {
  const struct {
    std::vector<QString> arguments;
    std::int32_t port;
    std::uint32_t address;
  } cases[] = {
      {{"--port", "8000"}, 8000, 0},
      {{"--port=1"}, 1, 0},
      {{"--port", "65535", "--listen", "127.0.0.1"}, 65535, 0x7F000001},
      {{"--listen=192.0.2.7"}, 19730, 0xC0000207},
  };
  for (const auto& c : cases) {
    const server::CommandLine line = read(c.arguments);
    ASSERT_TRUE(line.options.has_value()) << line.output;
    EXPECT_EQ(line.options->port, c.port);
    EXPECT_EQ(line.options->listen_address, c.address);
  }
}

TEST(CommandLine, HelpAndVersionEndAtOnceWithStatusZero) {
  const server::CommandLine help = read({"--help"});
  EXPECT_FALSE(help.options.has_value());
  EXPECT_EQ(help.exit_status, 0);
  // rfind from position 0 returning 0 is a starts-with check: the usage line must open the help
  // text.
  EXPECT_EQ(help.output.rfind("Usage: match_server [options]\n", 0), 0u) << help.output;
  for (const char* option : {"--port <N>", "--listen <ADDRESS>", "--per-address <N>",
                             "--move-limit <SECONDS>", "--redis <redis://HOST:PORT>", "--version"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;

  for (const QString& spelling : {QStringLiteral("--version"), QStringLiteral("-v")}) {
    const server::CommandLine version = read({spelling});
    EXPECT_FALSE(version.options.has_value());
    EXPECT_EQ(version.exit_status, 0);
    // FIAR_VERSION is pasted into the literal, so it must itself be a string literal.
    EXPECT_EQ(version.output, "match_server " FIAR_VERSION "\n");
  }
}

TEST(CommandLine, MistakesAreNamedWithStatusTwo) {
  const struct {
    std::vector<QString> arguments;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "Unknown option 'bogus'"},
      {{"--port"}, "Missing value after '--port'"},
      {{"--port", "0"}, "--port: '0' is not a number from 1 to 65535"},
      {{"--port", "70000"}, "--port: '70000' is not a number from 1 to 65535"},
      {{"--port", "80x"}, "--port: '80x' is not a number"},
      {{"--listen", "300.1.1.1"}, "--listen: '300.1.1.1' is not an IPv4 address"},
      {{"--listen", "::1"}, "--listen: '::1' is not an IPv4 address"},
      {{"--listen", "localhost"}, "--listen: 'localhost' is not an IPv4 address"},
      {{"8000"}, "unexpected argument '8000'"},
      {{"--per-address", "-1"}, "--per-address: '-1' is not a number from 0"},
      {{"--move-limit", "86401"}, "--move-limit: '86401' is not a number from 0 to 86400"},
      {{"--redis", "192.0.2.20:6379"},
       "--redis: '192.0.2.20:6379' is not of the form redis://HOST:PORT"},
  };
  for (const auto& c : cases) {
    const server::CommandLine line = read(c.arguments);
    EXPECT_FALSE(line.options.has_value()) << c.named;
    EXPECT_EQ(line.exit_status, server::bad_command_line) << c.named;
    // Every mistake is printed after the program name and ends with the hint to ask for help.
    EXPECT_EQ(line.output.rfind("match_server: ", 0), 0u) << line.output;
    EXPECT_NE(line.output.find(c.named), std::string::npos) << line.output;
    EXPECT_NE(line.output.find("Try 'match_server --help'."), std::string::npos) << line.output;
  }
}

}  // namespace
