/*
 * Tests server address parsing, the remembered-server list, and ServerLink. ServerLink starts
 * connection attempts, reports their outcomes on the status line and panel, and goes back to a
 * server after a loss. Attempts are asynchronous: a connect call leaves the link connecting, and
 * the fixture's answer later passes the outcome to attempt_ended, interleaving calls as a window
 * would. The fakes record attempts, remembered servers, panel state, controls and dialog boxes for
 * inspection after each step. The hooks set_after_reconnect and set_holds_seat let tests choose
 * what runs after a reconnection and whether the link goes back by itself.
 */
#include <client/link_texts.h>
#include <client/server_address.h>
#include <client/server_link.h>
#include <client/texts.h>

#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

namespace client {
namespace {

std::string str(std::string_view text) { return std::string(text); }
// The status text for a failed attempt is status::not_connected followed by the reason.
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
  // Per the rows, the text is trimmed and a bare host takes port 19730. A port must be all digits
  // from 1 to 65535. An empty host, an empty port, an inner space or a second colon is refused.
  for (const auto& c : cases) EXPECT_EQ(parse_server_address(c.text), c.address) << c.text;
  // address_text writes the host:port form that the panel and the remembered list use.
  EXPECT_EQ(address_text({"192.0.2.10", 5000}), "192.0.2.10:5000");
}

TEST(RememberedServers, TheReachedServerComesFirstOnceAndTheListStaysShort) {
  using List = std::vector<std::string>;
  EXPECT_EQ(with_reached({}, "a:1"), List{"a:1"});
  // The reached server moves to the front and its earlier copy is removed, so the list holds it
  // once.
  EXPECT_EQ(with_reached({"b:1", "a:1", "c:1"}, "a:1"), (List{"a:1", "b:1", "c:1"}));
  // A sixth server pushes out the one at the end, so five entries remain.
  EXPECT_EQ(with_reached({"b:1", "c:1", "d:1", "e:1", "f:1"}, "a:1"),
            (List{"a:1", "b:1", "c:1", "d:1", "e:1"}));
}

class Link : public ::testing::Test {
 protected:
  // An attempt is started, the window goes on, and its outcome arrives later.
  void answer(ConnectOutcome outcome) {
    // Checks that an attempt is really pending before delivering the outcome, so a test that never
    // started one fails here.
    EXPECT_EQ(link.state(), LinkState::connecting);
    link.attempt_ended(outcome);
  }

  test_support::FakeControls controls;
  test_support::FakeConnector connector{controls};
  test_support::FakeServerMemory memory;
  test_support::FakeLinkPanel panel;
  test_support::FakeDialogs dialogs;
  // Declared last because the C++ member order constructs the fakes it refers to first.
  ServerLink link{{connector, memory, panel, controls, dialogs}};
};

TEST_F(Link, AFailedFirstAttemptShowsTheBoxAndLeavesTheWindowOfflineWithTheReason) {
  memory.servers = {"10.0.0.7:19730"};

  link.start({"127.0.0.1", 24093});
  // The connector records the status shown while it runs, which proves the connecting text is up
  // before any outcome.
  EXPECT_EQ(connector.status_during, std::vector<std::string>{str(status::connecting)});
  EXPECT_TRUE(dialogs.boxes.empty()) << "no box while the attempt is under way";
  EXPECT_FALSE(panel.button_enabled);
  answer(ConnectOutcome::refused);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, text::connect_failed);
  EXPECT_EQ(dialogs.boxes[0].caption, text::hint);
  // The status line says so already while the box is open.
  EXPECT_EQ(controls.status, offline(status::refused));
  EXPECT_EQ(link.state(), LinkState::offline);
  // After the failure, the ready button stays off while the panel offers the last address and the
  // remembered servers for a retry by hand.
  EXPECT_FALSE(controls.ready_enabled) << "nothing to ready on";
  EXPECT_EQ(panel.address, "127.0.0.1:24093");
  EXPECT_EQ(panel.recent, memory.servers);
  EXPECT_EQ(panel.button_caption, text::connect);
  EXPECT_TRUE(panel.button_enabled);

  // A later failure from connect_text only updates the status line; the box belongs to the startup
  // attempt alone.
  link.connect_text("127.0.0.1:24093");
  answer(ConnectOutcome::refused);
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "only the attempt at start has the box";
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
    // Each round is one full attempt. Every outcome maps to its own reason text, and the button is
    // enabled again so the player can retry.
    link.connect_text("game.example.org:5000");
    EXPECT_EQ(controls.status, status::connecting);
    answer(c.outcome);
    EXPECT_EQ(controls.status, offline(c.reason));
    EXPECT_TRUE(panel.button_enabled);
  }
  EXPECT_TRUE(memory.servers.empty()) << "only servers reached are remembered";

  link.connect_text("game.example.org:5000");
  // A success sets the state to connected and the status to idle, offers the ready button,
  // remembers the server, and shows it first in the panel list.
  answer(ConnectOutcome::connected);
  EXPECT_EQ(connector.attempts.back(), (ServerAddress{"game.example.org", 5000}));
  EXPECT_EQ(link.state(), LinkState::connected);
  EXPECT_EQ(controls.status, status::idle);
  EXPECT_TRUE(controls.ready_enabled);
  EXPECT_EQ(controls.ready_caption, text::ready);
  EXPECT_EQ(memory.servers, std::vector<std::string>{"game.example.org:5000"});
  EXPECT_EQ(panel.recent, memory.servers);
  EXPECT_EQ(panel.button_caption, text::connected);

  // With no attempt pending, an outcome is ignored rather than overriding the connected state.
  link.attempt_ended(ConnectOutcome::refused);
  EXPECT_EQ(link.state(), LinkState::connected) << "an outcome without an attempt changes nothing";
}

TEST_F(Link, ABadAddressIsNotTriedAndSaysSo) {
  // 99999 is above 65535, so parsing fails and the connector is never called.
  link.connect_text("host:99999");
  EXPECT_TRUE(connector.attempts.empty());
  EXPECT_EQ(controls.status, offline(status::bad_address));
}

TEST_F(Link, AfterALossOneActionReconnectsToTheSameServerAndOffersANewGame) {
  link.start({"192.0.2.10", 19730});
  answer(ConnectOutcome::connected);
  controls.set_ready_button(text::readied, false);

  // Without a hold-seat hook, a loss only offers the reconnect button. retry_due makes no attempt,
  // so the count stays at the first one.
  link.lost();
  EXPECT_EQ(link.state(), LinkState::lost);
  EXPECT_FALSE(link.returning()) << "no seat held: nothing goes back by itself";
  EXPECT_EQ(controls.status, status::connection_lost);
  EXPECT_FALSE(controls.ready_enabled);
  EXPECT_EQ(panel.button_caption, text::reconnect);
  EXPECT_TRUE(panel.button_enabled);
  link.retry_due();
  EXPECT_EQ(connector.attempts.size(), 1u);

  // Reconnect goes back to the last server; a refused attempt keeps the reconnect caption so the
  // player can press again.
  link.reconnect();
  answer(ConnectOutcome::refused);  // the server is not back yet
  EXPECT_EQ(controls.status, offline(status::refused));
  EXPECT_EQ(panel.button_caption, text::reconnect);

  link.reconnect();
  answer(ConnectOutcome::connected);
  EXPECT_EQ(connector.attempts.back(), (ServerAddress{"192.0.2.10", 19730}));
  EXPECT_EQ(link.state(), LinkState::connected);
  // Although the player was readied before the loss, the ready button is reset to text::ready and
  // enabled, offering a new game.
  EXPECT_EQ(controls.ready_caption, text::ready);
  EXPECT_TRUE(controls.ready_enabled);
}

TEST_F(Link, AStepHookedOnReconnectRunsBeforeTheReadyFlowAndMayTakeOver) {
  for (const bool takes_over : {false, true}) {
    SCOPED_TRACE(takes_over);
    int steps = 0;
    // The hook runs once per successful reconnect and never on the first connection. When it
    // returns true it has taken over, and the ready button stays disabled.
    link.set_after_reconnect([&] {
      ++steps;
      EXPECT_FALSE(controls.ready_enabled) << "runs before the player is offered 准备";
      return takes_over;
    });
    link.start({"192.0.2.10", 19730});
    answer(ConnectOutcome::connected);
    EXPECT_EQ(steps, 0) << "not on a first connection";
    link.lost();
    link.reconnect();
    answer(ConnectOutcome::connected);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(controls.ready_enabled, !takes_over);
  }
}

// A held seat is gone back to by itself: a fresh attempt at every retry, even over one still
// waiting, until one gets through or the hold has passed.
TEST_F(Link, WhileASeatIsHeldTheLinkGoesBackByItselfAtEveryRetryUntilBackOrTheHoldHasPassed) {
  bool held = true;
  int resumes = 0;
  link.set_holds_seat([&] { return held; });
  // Returning true means the seat was resumed, so the ready flow is not offered.
  link.set_after_reconnect([&] { return ++resumes, true; });
  link.start({"192.0.2.10", 19730});
  answer(ConnectOutcome::connected);

  link.lost();
  EXPECT_TRUE(link.returning());
  // While a seat is held, a loss sets returning and appends going_back to the status, promising
  // more attempts.
  EXPECT_EQ(controls.status, str(status::connection_lost) + str(status::going_back));
  link.retry_due();
  EXPECT_EQ(controls.status, status::connecting);
  answer(ConnectOutcome::unreachable);
  EXPECT_EQ(link.state(), LinkState::lost);
  EXPECT_EQ(controls.status, offline(status::unreachable) + str(status::going_back));
  link.retry_due();
  link.retry_due();  // the last one still waits: replaced
  // The attempts are the start, then one from each of the three retry_due calls. The last call
  // replaces the attempt still waiting, and the connected answer ends that fourth attempt.
  EXPECT_EQ(connector.attempts.size(), 4u);
  answer(ConnectOutcome::connected);
  EXPECT_EQ(resumes, 1) << "the seat is asked back";
  EXPECT_FALSE(link.returning());
  link.retry_due();
  EXPECT_EQ(connector.attempts.size(), 4u) << "back: no more attempts";

  // The hold runs out: about a minute of attempts, then the player's button as without a seat.
  link.lost();
  // Retries go past return_attempts, and each pending attempt is answered no_answer. Only
  // return_attempts new attempts happen, after which returning ends.
  for (int i = 0; i < ServerLink::return_attempts + 5; ++i) {
    link.retry_due();
    if (link.state() == LinkState::connecting) link.attempt_ended(ConnectOutcome::no_answer);
  }
  EXPECT_EQ(connector.attempts.size(), 4u + ServerLink::return_attempts);
  EXPECT_FALSE(link.returning());
  // Once the hold has passed, the status shows the failure without going_back.
  EXPECT_EQ(controls.status, offline(status::no_answer)) << "no promise of another attempt";
  EXPECT_EQ(panel.button_caption, text::reconnect);
  EXPECT_TRUE(panel.button_enabled);

  // The seat is given up (the game ended meanwhile): the attempts stop at once.
  link.reconnect();
  answer(ConnectOutcome::connected);
  link.lost();
  held = false;
  link.retry_due();
  // The manual reconnect adds one attempt. With held now false, retry_due after the loss adds
  // none, giving 5 plus return_attempts.
  EXPECT_EQ(connector.attempts.size(), 5u + ServerLink::return_attempts);
  EXPECT_FALSE(link.returning());

  // Another server chosen meanwhile ends the way back to this one.
  held = true;
  link.reconnect();
  answer(ConnectOutcome::connected);
  link.lost();
  // Choosing a different server by hand ends the return to the lost one, even though a seat is
  // still held.
  link.connect_text("198.51.100.1:19730");
  EXPECT_FALSE(link.returning());
}

}  // namespace
}  // namespace client
