// Players of the six messages (raw bytes, nothing else) through the built match_server: what they
// receive is byte for byte the recorded exchange of the server before the extension, and beside
// a player of the extension they still meet only "ST", "DSXQ" and "DSLK".
#include <test_support/raw_socket.h>

#include "faults.h"

#include <protocol/extension.h>
#include <protocol/messages.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using faults::MatchServerProcess;
using faults::server_port;
using test_support::RawSocket;
namespace ext = protocol::extension;

const std::string white = "\xB0\xD7\xC9\xAB", yes = "\xD5\xE6", draw = "\xC6\xBD\xBE\xD6";
const std::string secret(32, 'a');

bool port_is_free(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

// Clients by name; every step waits until the server has gone quiet, so the order in which it
// handles the clients is the script's, and each client's bytes are kept whole, in order.
class Table {
 public:
  void connect(const std::string& name) {
    RawSocket& socket = sockets_[name];
    EXPECT_TRUE(socket.connect(server_port)) << name;
    settle();
  }
  void say(const std::string& name, const std::string& text) {
    EXPECT_TRUE(sockets_.at(name).send_all(text)) << name;
    settle();
  }
  void leave(const std::string& name) {
    sockets_.at(name).close();
    settle();
  }
  const std::string& received(const std::string& name) { return received_[name]; }

 private:
  void settle() {
    for (bool more = true; more;) {
      more = false;
      for (auto& [name, socket] : sockets_) {
        if (!socket.is_open()) continue;
        const std::string bytes = socket.read_some(100ms);
        received_[name] += bytes;
        more = more || !bytes.empty();
      }
    }
  }

  std::map<std::string, RawSocket> sockets_;
  std::map<std::string, std::string> received_;
};

class DesignCompatibility : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!faults::isolate_network() && !port_is_free(server_port))
      GTEST_SKIP() << "port " << server_port << " is taken; the shipped server needs it";
    server_.emplace();
    ASSERT_TRUE(server_->listening());
  }
  std::optional<MatchServerProcess> server_;
};

// The script takes in the odd messages a player of the six may send too: two messages in one
// delivery, the extension's verbs without having negotiated it, a third client that did.
TEST_F(DesignCompatibility, TwoPlayersOfTheSixGetTheRecordedExchangeByteForByte) {
  Table table;
  for (const char* name : {"A", "B", "C"}) table.connect(name);
  table.say("A", "NC:\xBC\xD7:OK");  // 甲
  table.say("B", "NC:\xD2\xD2:OK");  // 乙
  table.say("A", "XQ:163:241");
  table.say("B", "XQ:300:300");
  table.say("A", "XQ:200:200JS:" + white + ":" + yes);
  table.say("B", "XQ:1:2HF");
  table.say("A", "XQ:100:200RS:4");
  table.say("B", "QH:1:" + yes);
  table.say("A", "ZL:1:" + yes + "CL:1:" + secret);
  table.say("C", ext::make_ready("\xB1\xFB"));  // 丙, who speaks the extension
  table.say("C", "RS:1");
  table.say("A", "JS:" + draw + ":" + yes);
  table.say("B", "NC:\xD2\xD2:OK");  // with C, who waited
  table.say("C", "XQ:125:125");
  table.say("B", "XQ:150:150DSLK");
  table.leave("A");
  table.leave("C");

  const std::string transcript = "A:" + table.received("A") + "\nB:" + table.received("B");
  if (const char* record = std::getenv("FIAR_RECORD_EXCHANGE")) {
    std::ofstream(record, std::ios::binary) << transcript;
  }
  EXPECT_EQ(transcript, test_support::read_file(DESIGN_EXCHANGE));
}

TEST_F(DesignCompatibility, PlayerOfTheSixBesideAPlayerOfTheExtensionGetsOnlyTheSix) {
  Table table;
  table.connect("design");
  table.connect("extension");
  table.say("design", protocol::make_ready("d"));
  table.say("extension", ext::make_ready("e"));
  table.say("design", "XQ:100:100");
  for (const std::string& text :
       {"XQ:150:150"s, "RS:1"s, "QH:1:" + yes, "ZL:1:" + yes, "CL:1:" + secret}) {
    table.say("extension", text);
  }
  table.say("design", "JS:" + white + ":" + yes);
  table.say("extension", "ZL:1:" + yes);
  table.leave("extension");
  EXPECT_EQ(table.received("design"),
            protocol::make_start(true) + "DSXQ:150:150" + protocol::make_rival_left());
  EXPECT_EQ(table.received("extension"),
            protocol::make_start(false) + "DSXQ:100:100" + ext::make_resume_refused());
}

}  // namespace
