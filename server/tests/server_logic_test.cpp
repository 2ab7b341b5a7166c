/*
 * Drives ServerLogic directly, feeding it client ids and raw deliveries, with a ConnectionTable
 * and a Recorder that receives every send, log entry, count text and port. Most tests compare the
 * whole ordered event list, so both what the rules do and the order they do it in are checked.
 * Helpers build the exact texts expected in the log and for the count, and clear() narrows a check
 * to the step that comes last. The tests cover entry, readiness and pairing, move relay,
 * departures, port changes and how long log texts are cut.
 */
#include <server/server_logic.h>

#include <protocol/messages.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_recorder.h"

namespace {

using server_test::counted;
using server_test::Event;
using server_test::logged;
using server_test::port_set;
using server_test::sent;

// These texts must match what the rules send byte for byte.
const std::string st_white = "ST:\xB0\xD7\xC9\xAB:\xD5\xE6";                     // ST:白色:真
const std::string st_black = "ST:\xBA\xDA\xC9\xAB:\xBC\xD9";                     // ST:黑色:假
const std::string rival_left = "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";  // DSLK:对手已离开

// Every delivery is logged with this prefix in front of its text.
std::string received(const std::string& text) {
  return "\xCA\xD5\xB5\xBD\xB5\xC4\xCA\xFD\xBE\xDD\xA3\xBA" + text;  // 收到的数据：
}
// The exact text both shown on the count display and logged, for n clients online.
std::string online(int n) {
  return "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA" + std::to_string(n) +
         " \xC8\xCB";  // 当前在线人数：n 人
}
// The log text for a relayed move: the mover's id, a prefix, then the x and y fields as logged.
std::string position(const std::string& id, const std::string& xy) {
  return id + " \xCE\xBB\xD6\xC3\xA3\xBA" + xy;  // " 位置："
}

// Category numbers the rules pass with their log entries: other for receipts and counts, con_out
// for departures, opponents for pairings, play for moves.
constexpr int other = 8, con_out = 2, opponents = 3, play = 4;

const std::string A = "127.0.0.1:40001", B = "127.0.0.1:40002", C = "10.0.0.5:1234";

class ServerRules : public ::testing::Test {
 protected:
  // Each id gets a link of its own, so sends to it are recorded under that id.
  void connect(std::initializer_list<std::string> ids) {
    for (const std::string& id : ids) logic.client_entered(id, recorder.link_for(id));
  }
  void say(const std::string& id, const std::string& delivery) { logic.data_arrived(id, delivery); }
  void ready(const std::string& id, const std::string& nickname = "nick") {
    say(id, "NC:" + nickname + ":OK");
  }
  // Forgets what happened so far, so a test sees only the events of its last step.
  void clear() { recorder.events.clear(); }
  std::string rival_of(const std::string& id) const {
    return table.cell(table.find_row(id), server::Column::rival_ip);
  }

  // message is what A sends, relayed what B must get, and logged_xy the fields the position entry
  // must show.
  struct Relay {
    std::string message, relayed, logged_xy;
  };
  // A's move reaches its rival B as `relayed`; the log keeps what came and where A moved.
  void expect_relayed(const Relay& c) {
    clear();
    say(A, c.message);
    // A move always gives three events, in this order: the receipt entry, the send to the rival
    // and the position entry.
    EXPECT_EQ(recorder.events,
              (std::vector<Event>{logged(received(c.message), other), sent(B, c.relayed),
                                  logged(position(A, c.logged_xy), play)}))
        << c.message;
  }

  server::ConnectionTable table;
  server_test::Recorder recorder;
  server::ServerLogic logic{table, recorder, recorder, recorder};
};

TEST_F(ServerRules, EnteringClientGetsARowAndTheCountIsShownThenLogged) {
  connect({A});
  // The count is shown before it is logged.
  EXPECT_EQ(recorder.events, (std::vector<Event>{counted(online(1)), logged(online(1), other)}));
  connect({B});
  ASSERT_EQ(table.row_count(), 2);
  EXPECT_EQ(table.cell(1, server::Column::client_ip), B);
  EXPECT_EQ(logic.online_count_text(), online(2));
}

TEST_F(ServerRules, FirstReadyClientWaitsWithoutAnAnswer) {
  connect({A, B});
  clear();
  ready(A, "\xBC\xD7");  // 甲
  // The first ready client gets no message; only the receipt is logged.
  EXPECT_EQ(recorder.events, (std::vector<Event>{logged(received("NC:\xBC\xD7:OK"), other)}));
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{A}));
  EXPECT_EQ(table.cell(0, server::Column::status), "OK");
  EXPECT_EQ(table.cell(0, server::Column::nickname), "\xBC\xD7");
}

struct Pairing {
  std::string name;
  std::string first, second;  // in the order they get ready; A and B are connected in this order
  std::string rival_of_a, rival_of_b;
};

// Lets gtest name a failing case by its name instead of its bytes.
void PrintTo(const Pairing& pairing, std::ostream* out) { *out << pairing.name; }

class ServerPairing : public ServerRules, public ::testing::WithParamInterface<Pairing> {};

// The first ready client plays white and the second black, whatever the order they connected in;
// a client ready twice is paired with itself.
TEST_P(ServerPairing, TheFirstReadyPlaysWhiteTheSecondBlack) {
  const Pairing& c = GetParam();
  connect({A, B});
  ready(c.first);
  // Cleared after the first ready message, so only the events of the second remain.
  clear();
  ready(c.second);
  // White is sent, then the pairing is logged, then black is sent.
  EXPECT_EQ(recorder.events, (std::vector<Event>{
                                 logged(received("NC:nick:OK"), other),
                                 sent(c.first, st_white),
                                 logged(c.first + "   VS   " + c.second, opponents),
                                 sent(c.second, st_black),
                             }));
  // In the ready-twice case A's rival is A itself and B's rival stays empty.
  EXPECT_EQ(rival_of(A), c.rival_of_a);
  EXPECT_EQ(rival_of(B), c.rival_of_b);
  EXPECT_TRUE(logic.waiting_players().empty());
}

// The last argument names each instance after its Pairing's name.
INSTANTIATE_TEST_SUITE_P(
    ServerRules, ServerPairing,
    ::testing::Values(Pairing{"ReadinessNotConnectionOrderDecidesTheColours", B, A, B, A},
                      Pairing{"ClientReadyTwiceIsPairedWithItself", A, A, A, ""}),
    [](const ::testing::TestParamInfo<Pairing>& info) { return info.param.name; });

// Only the two rows of each new pairing are written: after A-C and then B-C, A's row still names
// C.
TEST_F(ServerRules, PairingWritesOnlyTheTwoPairedRows) {
  connect({A, B, C});
  ready(A);
  ready(C);  // A and C play first
  ready(B);
  ready(C);  // then B and C
  EXPECT_EQ(rival_of(B), C);
  EXPECT_EQ(rival_of(C), B);
  EXPECT_EQ(rival_of(A), C);  // A's last rival is kept
  // B is white in the second game because C is the one that got ready second.
  EXPECT_EQ(recorder.of_kind(Event::send),
            (std::vector<Event>{sent(A, st_white), sent(C, st_black), sent(B, st_white),
                                sent(C, st_black)}));
}

TEST_F(ServerRules, ThirdReadyClientWaitsAfterAPairing) {
  connect({A, B, C});
  ready(A);
  ready(B);
  clear();
  ready(C);
  // C is the only one waiting, so nothing is sent.
  EXPECT_TRUE(recorder.of_kind(Event::send).empty());
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{C}));
}

// Only a third field equal to "OK" exactly queues a client; any other text, including different
// case, spaces or a repeat, is stored as the status.
TEST_F(ServerRules, StatusOtherThanOkIsRecordedWithoutQueueing) {
  const struct {
    std::string message, nickname, status;
  } cases[] = {
      {"NC:a:ok", "a", "ok"},     {"NC:a: OK", "a", " OK"}, {"NC:a:OK ", "a", "OK "},
      {"NC:a:OKOK", "a", "OKOK"}, {"NC:a:b:OK", "a", "b"},  // a colon in the nickname shifts the
                                                            // fields
  };
  for (const auto& c : cases) {
    // Fresh rules and table for each case, so no row or queue carries over from an earlier one.
    server::ConnectionTable fresh;
    server_test::Recorder rec;
    server::ServerLogic rules(fresh, rec, rec, rec);
    rules.client_entered(A, rec.link_for(A));
    rules.data_arrived(A, c.message);
    EXPECT_EQ(fresh.cell(0, server::Column::nickname), c.nickname) << c.message;
    EXPECT_EQ(fresh.cell(0, server::Column::status), c.status) << c.message;
    EXPECT_TRUE(rules.waiting_players().empty()) << c.message;
    EXPECT_TRUE(rec.of_kind(Event::send).empty()) << c.message;
  }
}

// A's changed status does not remove it from the queue, so B's ready message still pairs the two.
TEST_F(ServerRules, WaitingClientThatTurnsNotReadyStaysQueued) {
  connect({A, B});
  ready(A, "first");
  say(A, "NC:second:later");
  EXPECT_EQ(table.cell(0, server::Column::status), "later");
  EXPECT_EQ(table.cell(0, server::Column::nickname), "second");
  ready(B);
  EXPECT_EQ(recorder.of_kind(Event::send),
            (std::vector<Event>{sent(A, st_white), sent(B, st_black)}));
}

TEST_F(ServerRules, EmptyNicknameStillQueues) {
  connect({A});
  say(A, "NC::OK");
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{A}));
  EXPECT_EQ(table.cell(0, server::Column::nickname), "");
  EXPECT_EQ(table.cell(0, server::Column::status), "OK");
}

// A and B are paired and A is queued again, so the checks below show that no bad delivery changes
// B's row or the queue.
TEST_F(ServerRules, MessagesWithTooFewFieldsOnlyGetTheReceiveEntry) {
  connect({A, B});
  ready(A);
  ready(B);
  ready(A, "again");
  const std::string deliveries[] = {
      "",  std::string("\0NC:x:OK", 8),    "NC",      "NC:x",   "NC:x:", "XQ", "XQ:100", "XQ:100:",
      ":", "JS:\xB0\xD7\xC9\xAB:\xD5\xE6", "nc:x:OK", "xq:1:2", "HELLO"};
  for (const std::string& delivery : deliveries) {
    clear();
    say(B, delivery);
    say(C, delivery);  // no row at all
    // The expected text stops at the first NUL: for the delivery that begins with one, it is
    // empty; for the others find gives npos and the whole text is kept.
    const std::string text = delivery.substr(0, delivery.find('\0'));
    EXPECT_EQ(recorder.events,
              (std::vector<Event>{logged(received(text), other), logged(received(text), other)}))
        << text;
  }
  EXPECT_EQ(table.cell(1, server::Column::status), "OK");
  EXPECT_EQ(table.cell(1, server::Column::nickname), "nick");
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{A}));
}

TEST_F(ServerRules, MoveIsRelayedToTheRivalWithItsFieldsAsReceived) {
  connect({A, B});
  ready(A);
  ready(B);
  // Fields are copied without checking them as numbers, an empty x is kept, and anything after the
  // second field is dropped.
  const Relay cases[] = {
      {"XQ:125:375", "DSXQ:125:375", "125:375"},
      {"XQ:12a:40", "DSXQ:12a:40", "12a:40"},
      {"XQ::200", "DSXQ::200", ":200"},
      {"XQ:100:200:7:extra", "DSXQ:100:200", "100:200"},
      {"XQ:\xA3\xB1:-5", "DSXQ:\xA3\xB1:-5", "\xA3\xB1:-5"},  // a full-width 1 is not converted
  };
  for (const Relay& c : cases) expect_relayed(c);
}

// A rival's field cannot smuggle a server message to the client: what is relayed reaches the
// client's dispatch as one move with the same numbers, while the log keeps what was received.
TEST_F(ServerRules, RelayedFieldsCarryNoMessageOfTheirOwn) {
  connect({A, B});
  ready(A);
  ready(B);
  // In the log, y runs up to the next colon, so text glued to it shows there, while the relayed
  // copy keeps only "1:2".
  const Relay cases[] = {
      {"XQ:1:2" + rival_left, "DSXQ:1:2", "1:2DSLK"}, {"XQ:1:2DSLK", "DSXQ:1:2", "1:2DSLK"},
      {"XQ:1:2" + st_black, "DSXQ:1:2", "1:2ST"},     {"XQ:1:2" + st_white, "DSXQ:1:2", "1:2ST"},
      {"XQ:1:2DSXQ", "DSXQ:1:2", "1:2DSXQ"},
  };
  for (const Relay& c : cases) {
    expect_relayed(c);
    // Cut as a client would cut it, the relayed text is a single message.
    EXPECT_EQ(protocol::cut_delivery(c.relayed, protocol::Receiver::client),
              std::vector<std::string>{c.relayed})
        << c.message;
  }
}

TEST_F(ServerRules, MoveOfAnUnpairedClientIsLoggedAndSentToNobody) {
  connect({A});
  clear();
  say(A, "XQ:1:2");
  // The rival column is empty; 服务器1 sends nothing to the empty name.
  EXPECT_EQ(recorder.events,
            (std::vector<Event>{logged(received("XQ:1:2"), other), sent("", "DSXQ:1:2"),
                                logged(position(A, "1:2"), play)}));
}

TEST_F(ServerRules, MoveFollowedByGameOverInOneDeliveryIsHandledAsTwoMessages) {
  connect({A, B});
  ready(A);
  ready(B);
  clear();
  const std::string game_over = "JS:\xB0\xD7\xC9\xAB:\xD5\xE6";  // JS:白色:真
  // The delivery is cut into two messages; the game-over part is only logged and sent to nobody.
  say(A, "XQ:100:200" + game_over);
  EXPECT_EQ(recorder.events,
            (std::vector<Event>{logged(received("XQ:100:200"), other), sent(B, "DSXQ:100:200"),
                                logged(position(A, "100:200"), play),
                                logged(received(game_over), other)}));
}

TEST_F(ServerRules, DepartureTellsTheRivalOnceAndNobodyElse) {
  connect({A, B, C});
  ready(A);
  ready(B);
  clear();
  logic.client_left(A);
  // A departure tells the rival first, then shows the count, logs the leaver and logs the count.
  EXPECT_EQ(recorder.events, (std::vector<Event>{sent(B, rival_left), counted(online(2)),
                                                 logged(A, con_out), logged(online(2), other)}));
  ASSERT_EQ(table.row_count(), 2);
  EXPECT_EQ(table.cell(0, server::Column::client_ip), B);  // the row just below the deleted one
  EXPECT_EQ(table.cell(0, server::Column::rival_ip), A);   // still names the one that left
  EXPECT_EQ(table.cell(0, server::Column::status), "OK");
  EXPECT_EQ(table.cell(1, server::Column::client_ip), C);
  EXPECT_TRUE(logic.waiting_players().empty());
}

// B has two rivals, A from its first game and C from its second, and both are told.
TEST_F(ServerRules, DepartureAlsoTellsAnOldRival) {
  connect({A, B, C});
  ready(A);
  ready(B);  // A plays B
  ready(B);
  ready(C);  // then B plays C; A still names B
  clear();
  logic.client_left(B);
  EXPECT_EQ(recorder.of_kind(Event::send),
            (std::vector<Event>{sent(A, rival_left), sent(C, rival_left)}));
  EXPECT_EQ(table.find_row(B), server::ConnectionTable::no_row);
  EXPECT_EQ(table.find_row(C), 1);
}

// A client paired with itself has no one to tell when it leaves.
TEST_F(ServerRules, LeaverThatPlayedItselfTellsNobody) {
  connect({A, B});
  ready(A);
  ready(A);
  clear();
  logic.client_left(A);
  EXPECT_TRUE(recorder.of_kind(Event::send).empty());
}

TEST_F(ServerRules, WaitingClientThatLeavesIsForgotten) {
  connect({A, B});
  ready(A);
  logic.client_left(A);
  EXPECT_TRUE(logic.waiting_players().empty());
  clear();
  ready(B);
  EXPECT_TRUE(recorder.of_kind(Event::send).empty());
  EXPECT_EQ(logic.waiting_players(), (std::vector<std::string>{B}));
}

// An unknown id and the empty id leave the table alone but still show and log the count.
TEST_F(ServerRules, DepartureWithoutARowStillRefreshesAndLogs) {
  connect({A});
  clear();
  logic.client_left(C);
  logic.client_left("");
  EXPECT_EQ(recorder.events, (std::vector<Event>{counted(online(1)), logged(C, con_out),
                                                 logged(online(1), other), counted(online(1)),
                                                 logged("", con_out), logged(online(1), other)}));
  EXPECT_EQ(table.row_count(), 1);
}

TEST_F(ServerRules, CountFollowsEntriesAndDepartures) {
  connect({A, B});
  logic.client_left(A);
  logic.client_left(B);
  EXPECT_EQ(recorder.of_kind(Event::count),
            (std::vector<Event>{counted(online(1)), counted(online(2)), counted(online(1)),
                                counted(online(0))}));
  EXPECT_EQ(logic.online_count_text(), online(0));
}

// The number comes from the leading digits, after leading spaces and with full-width digits read
// as digits; a minus sign is kept, 70000 is passed as it is, and no digits gives 0.
TEST_F(ServerRules, PortChangeSetsTheNumberAndLogsTheTextUnchanged) {
  const struct {
    std::string text;
    std::int32_t port;
  } cases[] = {
      {"19730", 19730},
      {"8000x", 8000},
      {"\xA3\xB8\xA3\xB0\xA3\xB0\xA3\xB0", 8000},  // full-width 8000
      {"  70000", 70000},
      {"", 0},
      {"abc", 0},
      {"-5", -5},
  };
  for (const auto& c : cases) {
    clear();
    logic.change_port(c.text);
    EXPECT_EQ(
        recorder.events,
        (std::vector<Event>{port_set(c.port),
                            logged("\xB8\xC4\xB1\xE4\xB6\xCB\xBF\xDA\xA3\xBA" + c.text, other)}))
        << c.text;  // 改变端口：
  }
}

// A rival is the connection that was paired, not its name: a newcomer that reuses a departed
// rival's `client_id` gets neither its moves nor a departure notice, while the table still shows
// the old name.
TEST_F(ServerRules, NewcomerReusingADepartedRivalsIdIsAStranger) {
  connect({A, B});
  ready(A);
  ready(B);
  logic.client_left(A);
  // The new A has a row and link of its own; nothing ties it to the old A's game.
  connect({A, C});  // the new A is row 1; C is row 2
  ready(A);
  ready(C);  // the new A plays C
  clear();
  // B's rival is the departed connection, so the move goes to nobody even though B's row still
  // names A.
  say(B, "XQ:1:2");
  EXPECT_EQ(recorder.of_kind(Event::send), (std::vector<Event>{sent("", "DSXQ:1:2")}));
  EXPECT_EQ(rival_of(B), A);
  say(C, "XQ:3:4");
  // C's rival is the new A's connection, so C's move reaches it.
  EXPECT_EQ(recorder.of_kind(Event::send),
            (std::vector<Event>{sent("", "DSXQ:1:2"), sent(A, "DSXQ:3:4")}));
  clear();
  logic.client_left(A);
  EXPECT_EQ(recorder.of_kind(Event::send), (std::vector<Event>{sent(C, rival_left)}));
}

// Only a connection that was actually paired is told of a rival leaving.
TEST_F(ServerRules, RivalLeavingAndReturningUnderTheSameIdIsNotToldTwice) {
  connect({A, B});
  ready(A);
  ready(B);
  logic.client_left(B);
  connect({B});  // the same name again, never paired
  clear();
  // The returned B was never paired, so its departure tells nobody.
  logic.client_left(B);
  EXPECT_TRUE(recorder.of_kind(Event::send).empty());
  clear();
  // A's rival was the first B, which has gone, so nobody is told.
  logic.client_left(A);
  EXPECT_TRUE(recorder.of_kind(Event::send).empty());
}

// Texts longer than log_text_limit are cut to at most that many bytes and followed by a note that
// gives the full length in bytes.
TEST(LogTextBound, LongTextsAreCutToTheLimitOnAWholeCharacterWithTheirLength) {
  const std::size_t limit = server::log_text_limit;
  const std::string note_start = "\xA1\xAD\xA1\xAD\xA3\xA8\xC8\xAB\xB3\xA4 ";  // ……（全长
  const std::string note_end = " \xD7\xD6\xBD\xDA\xA3\xA9";                    // 字节）
  // A two-byte character, used to see whether a cut could fall inside one.
  const std::string pair = "\xBC\xD7";                                         // 甲
  // With limit - 2 X's, the pair ends exactly at the limit and is kept, and only the Z is cut,
  // giving a total of limit + 1.
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {std::string(limit, 'X'), std::string(limit, 'X')},
      {std::string(limit + 1, 'X'),
       std::string(limit, 'X') + note_start + std::to_string(limit + 1) + note_end},
      {std::string(100000, 'Y'), std::string(limit, 'Y') + note_start + "100000" + note_end},
      // A pair that would straddle the limit is left out whole.
      {std::string(limit - 1, 'X') + pair,
       std::string(limit - 1, 'X') + note_start + std::to_string(limit + 1) + note_end},
      {std::string(limit - 2, 'X') + pair + "Z",
       std::string(limit - 2, 'X') + pair + note_start + std::to_string(limit + 1) + note_end},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::bounded_log_text(c.text), c.expected) << c.text.size();
  }
}

// A 20000-digit x makes both the receipt entry and the position entry too long.
TEST_F(ServerRules, OversizedDeliveryIsLoggedCutAndHonestOnesWhole) {
  connect({A, B});
  ready(A);
  ready(B);
  clear();
  const std::string huge_x(20000, '7');
  say(A, "XQ:" + huge_x + ":1");
  const std::vector<Event> logs = recorder.of_kind(Event::log);
  ASSERT_EQ(logs.size(), 2u);
  // The 64 bytes leave room for the note that follows the cut.
  for (const Event& entry : logs) EXPECT_LT(entry.a.size(), server::log_text_limit + 64);
  // Each entry is cut on its own, after its prefix has been added.
  EXPECT_EQ(logs[0].a, server::bounded_log_text(received("XQ:" + huge_x + ":1")));
  EXPECT_EQ(logs[1].a, server::bounded_log_text(position(A, huge_x + ":1")));
  clear();
  // A delivery of normal size is logged whole.
  say(A, "XQ:100:200");
  EXPECT_EQ(recorder.of_kind(Event::log),
            (std::vector<Event>{logged(received("XQ:100:200"), other),
                                logged(position(A, "100:200"), play)}));
}

}  // namespace
