#include <brain_session.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brain::BrainSession;
using Lines = std::vector<std::string>;

// Every line a session answers to `commands`, in order.
Lines run(BrainSession& s, const Lines& commands) {
  Lines out;
  for (const auto& c : commands)
    for (auto& line : s.handle(c)) out.push_back(line);
  return out;
}

// Lines that are not MESSAGE lines.
Lines answers(const Lines& lines) {
  Lines out;
  for (const auto& l : lines)
    if (l.rfind("MESSAGE", 0) != 0) out.push_back(l);
  return out;
}

struct Exchange {
  const char* name;
  Lines commands;
  Lines expected;  // the answers, MESSAGE lines left out
};

class Protocol : public ::testing::TestWithParam<Exchange> {};

TEST_P(Protocol, AnswersAsTheManagerExpects) {
  BrainSession session(engine::Level::hard, 1);
  EXPECT_EQ(answers(run(session, GetParam().commands)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Protocol,
    ::testing::Values(
        Exchange{"StartOnTheGameBoard", {"START 15"}, {"OK"}},
        Exchange{"StartOnAnOddSize", {"START 4"}, {"ERROR board sizes from 5 to 22 only"}},
        Exchange{"BeginTakesTheCentre", {"START 15", "BEGIN"}, {"OK", "7,7"}},
        // The brain's four on row 2 (field 1, blocked on the left) and the manager's on row 5.
        Exchange{"BoardWithAWinInOne",
                 {"START 15", "BOARD", "0,2,2", "1,2,1", "2,2,1", "3,2,1", "4,2,1", "1,5,2",
                  "2,5,2", "3,5,2", "4,5,2", "0,5,1", "DONE"},
                 {"OK", "5,2"}},
        // Its own six is no five: it blocks the manager's four instead.
        Exchange{"BoardWhereOwnSixIsNoFive",
                 {"START 15", "BOARD", "0,2,1", "1,2,1", "2,2,1", "3,2,1", "5,2,1", "6,2,2",
                  "1,5,2", "2,5,2", "3,5,2", "4,5,2", "5,5,1", "DONE"},
                 {"OK", "0,5"}},
        Exchange{"TurnOnATakenPoint",
                 {"START 15", "BEGIN", "TURN 7,7"},
                 {"OK", "7,7", "ERROR not an empty point: 7,7"}},
        Exchange{"TurnOffTheBoard",
                 {"START 15", "TURN 15,3"},
                 {"OK", "ERROR TURN takes a point of the board, x,y from 0 to 14"}},
        Exchange{"TakebackThenTheSamePointAgain",
                 {"START 15", "BEGIN", "TAKEBACK 7,7", "BEGIN"},
                 {"OK", "7,7", "OK", "7,7"}},
        Exchange{"RestartClearsTheBoard",
                 {"START 15", "BEGIN", "RESTART", "BEGIN"},
                 {"OK", "7,7", "OK", "7,7"}},
        Exchange{"InfoIsSilent",
                 {"INFO timeout_turn 500", "INFO max_memory 83886080", "INFO rule 1"},
                 {}},
        Exchange{"MoveBeforeStart", {"BEGIN"}, {"ERROR no START yet"}},
        // Numbers are checked before they are narrowed: 2^32 + 7 is no 7.
        Exchange{"TurnBeyondAnInt",
                 {"START 15", "TURN 4294967303,7"},
                 {"OK", "ERROR TURN takes a point of the board, x,y from 0 to 14"}},
        Exchange{"TurnBeyondALong",
                 {"START 15", "TURN 99999999999999999999,7"},
                 {"OK", "ERROR TURN takes a point of the board, x,y from 0 to 14"}},
        Exchange{"TurnWithThreeNumbers",
                 {"START 15", "TURN 1,2,3"},
                 {"OK", "ERROR TURN takes a point of the board, x,y from 0 to 14"}},
        Exchange{"TurnWithATrailingComma",
                 {"START 15", "TURN 1,2,"},
                 {"OK", "ERROR TURN takes a point of the board, x,y from 0 to 14"}},
        Exchange{"TakebackOffTheBoard",
                 {"START 15", "BEGIN", "TAKEBACK 4294967303,7"},
                 {"OK", "7,7", "ERROR no stone there"}},
        Exchange{"StartBeyondAnInt", {"START 4294967311"}, {"ERROR board sizes from 5 to 22 only"}},
        // A bad board line is named at once, and the board is refused at DONE.
        Exchange{"BoardWithTwoStonesOnAPoint",
                 {"START 15", "BOARD", "7,7,2", "7,7,1", "8,8,2", "DONE"},
                 {"OK", "ERROR two stones on 7,7",
                  "ERROR board not taken (two stones on 7,7); send BOARD again"}},
        Exchange{"BoardWithColourZero",
                 {"START 15", "BOARD", "7,7,0", "DONE"},
                 {"OK", "ERROR colour 0 is not 1, 2 or 3",
                  "ERROR board not taken (colour 0 is not 1, 2 or 3); send BOARD again"}},
        Exchange{"BoardWithColourNine",
                 {"START 15", "BOARD", "7,7,9", "DONE"},
                 {"OK", "ERROR colour 9 is not 1, 2 or 3",
                  "ERROR board not taken (colour 9 is not 1, 2 or 3); send BOARD again"}},
        Exchange{"BoardWithAWrappingPoint",
                 {"START 15", "BOARD", "4294967303,7,1", "DONE"},
                 {"OK", "ERROR not x,y,colour on the board: 4294967303,7,1",
                  "ERROR board not taken (not x,y,colour on the board: 4294967303,7,1); send "
                  "BOARD again"}},
        // The manager's four on row 5 is blocked once the board comes again, whole.
        Exchange{"BoardAfterARefusedOneIsTaken",
                 {"START 15", "BOARD", "7,7,9", "DONE", "BOARD", "1,5,2", "2,5,2", "3,5,2", "4,5,2",
                  "0,5,1", "DONE"},
                 {"OK", "ERROR colour 9 is not 1, 2 or 3",
                  "ERROR board not taken (colour 9 is not 1, 2 or 3); send BOARD again", "5,5"}},
        Exchange{
            "InfoWithNoNumber",
            {"INFO timeout_turn 1e3", "INFO max_memory", "INFO time_left 99999999999999999999"},
            {"ERROR INFO timeout_turn takes one whole number",
             "ERROR INFO max_memory takes one whole number",
             "ERROR INFO time_left takes one whole number"}},
        Exchange{"InfoOfNoUseIsLetBe", {"INFO folder /tmp/x", "INFO evaluate 3,4"}, {}},
        Exchange{"StopWithNoThinkIsSilent", {"START 15", "YXSTOP", "STOP"}, {"OK"}},
        Exchange{"UnknownCommand", {"START 15", "SWAP2BOARD"}, {"OK", "UNKNOWN SWAP2BOARD"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Protocol, OtherRulesArePlayedAsExactFiveAndSaidSo) {
  BrainSession session;
  for (const char* rule : {"INFO rule 0", "INFO rule 4"}) {
    const Lines out = session.handle(rule);
    ASSERT_EQ(out.size(), 1u) << rule;
    EXPECT_NE(out[0].find("MESSAGE"), std::string::npos);
    EXPECT_NE(out[0].find("exactly five"), std::string::npos);
  }
  EXPECT_TRUE(session.handle("INFO rule 1").empty());
  EXPECT_TRUE(session.handle("INFO rule 3").empty());  // exactly five, continuous game
}

TEST(Protocol, AboutNamesTheBrain) {
  BrainSession session;
  const Lines out = session.handle("ABOUT");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("name=\"fiar_brain\"", 0), 0u);
}

TEST(Protocol, EndEndsTheSession) {
  BrainSession session;
  EXPECT_FALSE(session.ended());
  session.handle("END");
  EXPECT_TRUE(session.ended());
}

// A node budget in place of the clock: the same game repeats move for move and node for node, and
// the manager's turn (1 ms, which would allow a few thousand nodes) is not what ends the think.
TEST(Protocol, ANodeBudgetRepeatsAndOutlastsTheTurn) {
  const Lines game = {"START 15", "INFO timeout_turn 1", "BOARD", "7,7,2", "8,8,1", "8,7,2", "DONE",
                      "TURN 0,0"};
  Lines first;
  for (int run_no = 0; run_no < 2; ++run_no) {
    BrainSession session(engine::Level::hard, 1, nullptr, 30000);
    const Lines out = run(session, game);
    if (run_no == 0) first = out;
    EXPECT_EQ(out, first);
  }
  ASSERT_EQ(answers(first).size(), 3u);  // OK and two moves
  const auto at = first[1].find(" nodes ");
  ASSERT_NE(at, std::string::npos) << first[1];
  const long long nodes = std::stoll(first[1].substr(at + 7));
  EXPECT_GT(nodes, 15000);
  EXPECT_LE(nodes, 45000);  // the budget, the root's threat searches counted beside it
}

struct Allowance {
  Lines infos;
  long long budget_ms;
  std::size_t table_bytes;
};

class Allowances : public ::testing::TestWithParam<Allowance> {};

TEST_P(Allowances, FollowTheManagersInfo) {
  BrainSession session;
  for (const auto& line : GetParam().infos) session.handle(line);
  EXPECT_EQ(session.move_budget().count(), GetParam().budget_ms);
  EXPECT_EQ(session.table_bytes(), GetParam().table_bytes);
}

constexpr std::size_t mib = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Info, Allowances,
    ::testing::Values(
        // A margin of a tenth of the turn, 5 to 60 ms, for the answer's way back.
        Allowance{{}, 5000 - 60, 64 * mib}, Allowance{{"INFO timeout_turn 300"}, 270, 64 * mib},
        Allowance{{"INFO timeout_turn 30"}, 25, 64 * mib},
        Allowance{{"INFO timeout_turn 0"}, 20, 64 * mib},  // as fast as possible
        // Match time left shares the rest of the game out.
        Allowance{{"INFO timeout_turn 5000", "INFO timeout_match 60000", "INFO time_left 12000"},
                  1000,
                  64 * mib},
        // Half of the memory allowance for the table, less a reserve for the rest.
        Allowance{{"INFO max_memory 83886080"}, 4940, 34 * mib},
        Allowance{{"INFO max_memory 4000000000"}, 4940, 256 * mib},
        Allowance{{"INFO max_memory 8000000"}, 4940, 64 * 1024},
        // No value overflows or hangs: a turn is an hour at most, a match clock ten days.
        Allowance{{"INFO timeout_turn 10000000000000000"}, 3600000 - 60, 64 * mib},
        Allowance{{"INFO timeout_turn 9223372036854775807",
                   "INFO timeout_match 9223372036854775807", "INFO time_left 1200"},
                  100,
                  64 * mib},
        Allowance{{"INFO timeout_turn -5"}, 20, 64 * mib},
        Allowance{{"INFO timeout_turn 5000", "INFO timeout_match 60000", "INFO time_left -1"},
                  5,
                  64 * mib},
        Allowance{{"INFO max_memory 1000000000000"}, 4940, 256 * mib},
        Allowance{{"INFO max_memory -1"}, 4940, 64 * mib}));

TEST(Table, IsMadeAtStartAndAtMaxMemoryNotAtTheMove) {
  BrainSession session;
  EXPECT_EQ(session.allocated_table_bytes(), 0u);
  session.handle("START 15");
  EXPECT_EQ(session.allocated_table_bytes(), 64 * mib);
  session.handle("INFO max_memory 83886080");
  EXPECT_EQ(session.allocated_table_bytes(), 34 * mib);
}

}  // namespace
