#include <server/command_line.h>

#include <QCommandLineParser>

#include <arpa/inet.h>

#include <functional>
#include <vector>

namespace server {

namespace {

const QString program = QStringLiteral("match_server");

// Reads an option's value into the options; an error text when the value is no good.
using Apply = std::function<QString(const QString& value, ServerOptions& options)>;

struct Option {
  QCommandLineOption option;
  Apply apply;
};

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

// Each option once: its name, what the help says of it, and how its value is read.
std::vector<Option> options() {
  return {
      {{QStringLiteral("port"), QStringLiteral("Listens on TCP port N (default 19730)."),
        QStringLiteral("N")},
       [](const QString& v, ServerOptions& o) { return read_number(v, 1, 65535, o.port); }},
      {{QStringLiteral("listen"),
        QStringLiteral("Listens on this local IPv4 address only (default: every one)."),
        QStringLiteral("ADDRESS")},
       [](const QString& v, ServerOptions& o) { return read_ipv4(v, o.listen_address); }},
  };
}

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

  if (!parser.parse(arguments)) return mistake(parser.errorText());
  if (parser.isSet(help)) {
    // The parser names the program after the running application, which is read only later.
    QString text = parser.helpText();
    text.replace(0, text.indexOf(QStringLiteral(" [options]")),
                 QStringLiteral("Usage: ") + program);
    return {std::nullopt, 0, text.toStdString()};
  }
  if (parser.isSet(version))
    return {std::nullopt, 0, QStringLiteral("%1 %2\n").arg(program, FIAR_VERSION).toStdString()};
  if (!parser.positionalArguments().isEmpty())
    return mistake(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));

  ServerOptions chosen;
  for (const Option& o : known) {
    if (!parser.isSet(o.option)) continue;
    const QString error = o.apply(parser.value(o.option), chosen);
    if (!error.isEmpty())
      return mistake(QStringLiteral("--%1: %2").arg(o.option.names().constFirst(), error));
  }
  return {chosen, 0, {}};
}

}  // namespace server
