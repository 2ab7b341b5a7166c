#include <client/link_texts.h>
#include <client/server_address.h>
#include <client/server_link.h>
#include <client/texts.h>

#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

namespace client {
namespace {

std::string str(std::string_view text) { return std::string(text); }
std::string offline(std::string_view reason) { return str(status::not_connected) + str(reason); }

TEST(ServerAddressText, HostAndOptionalPortAreReadAndEverythingElseRefused) {
  const struct {
    std::string text;
    std::optional<ServerAddress> address;
  } cases[] = {
      {"192.0.2.10", ServerAddress{"192.0.2.10", 19730}},
      {"  game.example.org:5000 ", ServerAddress{"game.example.org", 5000}},
      {"localhost:65535", ServerAddress{"localhost", 65535}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {":5000", std::nullopt},
      {"host:", std::nullopt},
      {"host:0", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:50x", std::nullopt},
      {"host:-1", std::nullopt},
      {"two words", std::nullopt},
      {"a:1:2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_server_address(c.text), c.address) << c.text;
  EXPECT_EQ(address_text({"192.0.2.10", 5000}), "192.0.2.10:5000");
}

TEST(RememberedServers, TheReachedServerComesFirstOnceAndTheListStaysShort) {
  using List = std::vector<std::string>;
  EXPECT_EQ(with_reached({}, "a:1"), List{"a:1"});
  EXPECT_EQ(with_reached({"b:1", "a:1", "c:1"}, "a:1"), (List{"a:1", "b:1", "c:1"}));
  EXPECT_EQ(with_reached({"b:1", "c:1", "d:1", "e:1", "f:1"}, "a:1"),
            (List{"a:1", "b:1", "c:1", "d:1", "e:1"}));
}

class Link : public ::testing::Test {
 protected:
  test_support::FakeControls controls;
  test_support::FakeConnector connector{controls};
  test_support::FakeServerMemory memory;
  test_support::FakeLinkPanel panel;
  test_support::FakeDialogs dialogs;
  ServerLink link{{connector, memory, panel, controls, dialogs}};
};

TEST_F(Link, AFailedFirstAttemptShowsTheBoxAndLeavesTheWindowOfflineWithTheReason) {
  connector.outcomes = {ConnectOutcome::refused};
  memory.servers = {"10.0.0.7:19730"};

  EXPECT_FALSE(link.start({"127.0.0.1", 24093}));

  EXPECT_EQ(connector.status_during, std::vector<std::string>{str(status::connecting)});
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::connect_failed);
  EXPECT_EQ(dialogs.boxes[0].caption, text::hint);
  // The status line says so already while the box is open.
  EXPECT_EQ(controls.status, offline(status::refused));
  EXPECT_EQ(link.state(), LinkState::offline);
  EXPECT_FALSE(controls.ready_enabled) << "nothing to ready on";
  EXPECT_EQ(panel.address, "127.0.0.1:24093");
  EXPECT_EQ(panel.recent, memory.servers);
  EXPECT_EQ(panel.button_caption, text::connect);
  EXPECT_TRUE(panel.button_enabled);
}

TEST_F(Link, EachFailureSaysWhyAndTheNextAttemptCanSucceed) {
  const struct {
    ConnectOutcome outcome;
    std::string_view reason;
  } cases[] = {
      {ConnectOutcome::refused, status::refused},
      {ConnectOutcome::no_answer, status::no_answer},
      {ConnectOutcome::unknown_host, status::unknown_host},
      {ConnectOutcome::unreachable, status::unreachable},
      {ConnectOutcome::failed, status::failed},
  };
  for (const auto& c : cases) {
    connector.outcomes = {c.outcome};
    EXPECT_FALSE(link.connect_text("game.example.org:5000"));
    EXPECT_EQ(controls.status, offline(c.reason));
    EXPECT_TRUE(panel.button_enabled);
  }
  EXPECT_TRUE(memory.servers.empty()) << "only servers reached are remembered";

  EXPECT_TRUE(link.connect_text("game.example.org:5000"));
  EXPECT_EQ(connector.attempts.back(), (ServerAddress{"game.example.org", 5000}));
  EXPECT_EQ(link.state(), LinkState::connected);
  EXPECT_EQ(controls.status, status::idle);
  EXPECT_TRUE(controls.ready_enabled);
  EXPECT_EQ(controls.ready_caption, text::ready);
  EXPECT_EQ(memory.servers, std::vector<std::string>{"game.example.org:5000"});
  EXPECT_EQ(panel.recent, memory.servers);
  EXPECT_EQ(panel.button_caption, text::connected);
}

TEST_F(Link, ABadAddressIsNotTriedAndSaysSo) {
  EXPECT_FALSE(link.connect_text("host:99999"));
  EXPECT_TRUE(connector.attempts.empty());
  EXPECT_EQ(controls.status, offline(status::bad_address));
}

TEST_F(Link, AfterALossOneActionReconnectsToTheSameServerAndOffersANewGame) {
  ASSERT_TRUE(link.start({"192.0.2.10", 19730}));
  controls.set_ready_button(text::readied, false);

  link.lost();
  EXPECT_EQ(link.state(), LinkState::lost);
  EXPECT_EQ(controls.status, status::connection_lost);
  EXPECT_FALSE(controls.ready_enabled);
  EXPECT_EQ(panel.button_caption, text::reconnect);
  EXPECT_TRUE(panel.button_enabled);

  connector.outcomes = {ConnectOutcome::refused};  // the server is not back yet
  EXPECT_FALSE(link.reconnect());
  EXPECT_EQ(controls.status, offline(status::refused));
  EXPECT_EQ(panel.button_caption, text::reconnect);

  EXPECT_TRUE(link.reconnect());
  EXPECT_EQ(connector.attempts.back(), (ServerAddress{"192.0.2.10", 19730}));
  EXPECT_EQ(link.state(), LinkState::connected);
  EXPECT_EQ(controls.ready_caption, text::ready);
  EXPECT_TRUE(controls.ready_enabled);
}

TEST_F(Link, AStepHookedOnReconnectRunsBeforeTheReadyFlowAndMayTakeOver) {
  for (const bool takes_over : {false, true}) {
    SCOPED_TRACE(takes_over);
    int steps = 0;
    link.set_after_reconnect([&] {
      ++steps;
      EXPECT_FALSE(controls.ready_enabled) << "runs before the player is offered 准备";
      return takes_over;
    });
    ASSERT_TRUE(link.start({"192.0.2.10", 19730}));
    EXPECT_EQ(steps, 0) << "not on a first connection";
    link.lost();
    ASSERT_TRUE(link.reconnect());
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(controls.ready_enabled, !takes_over);
  }
}

}  // namespace
}  // namespace client
