/*
 * Turns the program's arguments into ServerOptions, or into a text to print with an exit status.
 * Each entry of the option table pairs a QCommandLineOption with an Apply function that parses the
 * value and stores it in one field of ServerOptions through a member pointer. read_command_line
 * registers help, version and the table with QCommandLineParser and lets it parse. It answers
 * help, version and stray arguments before any value is read, then applies each option that was
 * set, in table order, stopping at the first bad value. Every error gives no options,
 * bad_command_line and a message that points to --help.
 */
#include <server/command_line.h>

#include <QCommandLineParser>

#include <arpa/inet.h>

#include <functional>
#include <string>
#include <vector>

namespace server {

namespace {

// Used in every message and in the help text's usage line, in place of the name the parser would
// take from the running application.
const QString program = QStringLiteral("match_server");

// Reads an option's value into the options; an error text when the value is no good.
using Apply = std::function<QString(const QString& value, ServerOptions& options)>;

struct Option {
  QCommandLineOption option;
  Apply apply;
};

// toLongLong fails on text that is no integer or does not fit a long long, and both bounds are
// inclusive: with 1 to 65535, "70000" and "0" are refused and "65535" is kept. The narrowing below
// keeps the value because every bound in the table fits an int32.
QString read_number(const QString& value, long long low, long long high, std::int32_t& into) {
  bool ok = false;
  const long long number = value.toLongLong(&ok);
  if (!ok || number < low || number > high)
    return QStringLiteral("'%1' is not a number from %2 to %3").arg(value).arg(low).arg(high);
  into = static_cast<std::int32_t>(number);
  return {};
}

QString read_ipv4(const QString& value, std::uint32_t& into) {
  in_addr address{};
  if (::inet_pton(AF_INET, value.toLatin1().constData(), &address) != 1)
    return QStringLiteral("'%1' is not an IPv4 address such as 192.0.2.7").arg(value);
  into = ntohl(address.s_addr);
  return {};
}

// The kinds of option, each named, described and stored in its field of ServerOptions.
Option number(const char* name, const char* value_name, const char* help, long long low,
              long long high, std::int32_t ServerOptions::*field) {
  // The lambda captures the bounds and the member pointer by value, so it still works after this
  // call returns.
  return {{QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value_name)},
          [=](const QString& value, ServerOptions& options) {
            return read_number(value, low, high, options.*field);
          }};
}

Option ipv4(const char* name, const char* value_name, const char* help,
            std::uint32_t ServerOptions::*field) {
  return {{QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value_name)},
          [=](const QString& value, ServerOptions& options) {
            return read_ipv4(value, options.*field);
          }};
}

// A text taken as it is (a URL, a path); empty is refused.
[[maybe_unused]] Option text(const char* name, const char* value_name, const char* help,
                             std::string ServerOptions::*field) {
  return {{QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value_name)},
          [=](const QString& value, ServerOptions& options) {
            if (value.isEmpty()) return QStringLiteral("an empty value");
            options.*field = value.toStdString();
            return QString();
          }};
}

// Where the Redis of the queue shared with other servers is.
Option redis(const char* name, const char* value_name, const char* help,
             std::optional<RedisAddress> ServerOptions::*field) {
  return {{QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value_name)},
          [=](const QString& value, ServerOptions& options) {
            // The field is written even when parsing fails and is then left empty; the error
            // returned ends the reading of the command line anyway.
            options.*field = parse_redis_address(value.toStdString());
            if (!(options.*field))
              return QStringLiteral("'%1' is not of the form redis://HOST:PORT").arg(value);
            return QString();
          }};
}

// Every option, once: adding one is a field in ServerOptions and a line here.
std::vector<Option> options() {
  // The order here is the order of the help text and the order in which values are applied.
  return {
      number("port", "N", "Listens on TCP port N (default 19730).", 1, 65535, &ServerOptions::port),
      ipv4("listen", "ADDRESS", "Listens on this local IPv4 address only (default: every one).",
           &ServerOptions::listen_address),
      number("per-address", "N",
             "Takes at most N connections from one IPv4 address at once, letting go the one "
             "silent longest that never got ready to make room (default 256, 0 for no limit).",
             0, 1 << 30, &ServerOptions::per_address),
      number("move-limit", "SECONDS",
             "Ends the connection of a player who has the move and makes none for SECONDS, so "
             "its rival is told it left (default 300, 0 for no limit).",
             0, 24 * 3600, &ServerOptions::move_limit_seconds),
      redis("redis", "redis://HOST:PORT",
            "Shares one waiting queue, and the games between their players, with the other "
            "servers that name the same Redis (default: pairs alone).",
            &ServerOptions::redis),
  };
}

// For example "match_server: --port: '0' is not a number from 1 to 65535" followed by "Try
// 'match_server --help'.", with bad_command_line as the status.
CommandLine mistake(const QString& what) {
  return {std::nullopt, bad_command_line,
          QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, what).toStdString()};
}

}  // namespace

CommandLine read_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Pairs players of five in a row who are ready and relays their moves.\n"
                     "Shows its window where there is a display; runs without one otherwise."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows these options and ends."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the version and ends."));
  parser.addOption(help);
  parser.addOption(version);
  const std::vector<Option> known = options();
  for (const Option& o : known) parser.addOption(o.option);

  // Fails on an unknown option or an option missing its value, and the parser's own error text is
  // shown.
  if (!parser.parse(arguments)) return mistake(parser.errorText());
  // Help is answered before any value is checked, so "--port 0 --help" still prints help and ends
  // with 0.
  if (parser.isSet(help)) {
    // The parser names the program after the running application, which is read only later.
    QString text = parser.helpText();
    // Only the text before " [options]" on the usage line is replaced, which leaves the rest of
    // the parser's help as it is.
    text.replace(0, text.indexOf(QStringLiteral(" [options]")),
                 QStringLiteral("Usage: ") + program);
    return {std::nullopt, 0, text.toStdString()};
  }
  if (parser.isSet(version))
    return {std::nullopt, 0, QStringLiteral("%1 %2\n").arg(program, FIAR_VERSION).toStdString()};
  // Positional arguments are refused, and only the first one is named.
  if (!parser.positionalArguments().isEmpty())
    return mistake(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));

  // Fields whose option was not given keep the defaults of ServerOptions.
  ServerOptions chosen;
  for (const Option& o : known) {
    if (!parser.isSet(o.option)) continue;
    // When an option is given more than once, QCommandLineParser::value gives its last value.
    const QString error = o.apply(parser.value(o.option), chosen);
    if (!error.isEmpty())
      return mistake(QStringLiteral("--%1: %2").arg(o.option.names().constFirst(), error));
  }
  // No text and status 0 tell the caller to run with these options.
  return {chosen, 0, {}};
}

}  // namespace server
