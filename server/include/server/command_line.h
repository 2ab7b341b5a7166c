#pragma once
// match_server's command line: every option it takes, read in one place into ServerOptions.
#include <server/move_clock.h>
#include <server/shared/redis_address.h>

#include <protocol/tcp_server.h>

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// What the operator chose; without options, what the server has always done. An option is a
// field here and a line in the option table of command_line.cpp.
struct ServerOptions {
  std::int32_t port = protocol::TcpServer::default_port;
  std::uint32_t listen_address = 0;  // IPv4 in host order; 0 is every local address
  // The Redis whose queue this server shares with others; none, and it pairs alone.
  std::optional<RedisAddress> redis{};
  int per_address = protocol::TcpServer::default_per_address;          // connections; 0 is no limit
  std::int32_t move_limit_seconds = MoveClock::default_limit.count();  // 0 is no limit
};

// Either options to run with, or the text to print and the status to end with at once (--help,
// --version, a mistake).
struct CommandLine {
  std::optional<ServerOptions> options;
  int exit_status = 0;
  std::string output;  // UTF-8, for standard output (status 0) or standard error
};

inline constexpr int bad_command_line = 2;

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine read_command_line(const QStringList& arguments);

}  // namespace server
