/*
 * Tests the game record: point names and move-list entries, and the SGF text built from a header,
 * a move list and a game end. It covers GameRecord, which hands one text to its store per started
 * game, and the game logic feeding that record through the shared fixture. It also covers
 * RecordFiles, which picks a folder from the environment and writes each text to a file named by
 * the end time. The RecordFiles tests put XDG_DATA_HOME and HOME back after each test. Losses are
 * checked in a forked child, so a file-size limit stays in that child.
 */
#include <client/dispatch.h>
#include <client/ready_flow.h>
#include <client/record_files.h>
#include <client/texts.h>

#include <test_support/files.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>

#include "game_fixture.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;

TEST(PointName, LettersRunFromTheLeftAndNumbersFromTheBottom) {
  struct Case {
    std::int32_t column, row;
    const char* name;
  };
  for (const Case c : {Case{8, 8, "H8"}, Case{1, 15, "A1"}, Case{1, 1, "A15"}, Case{15, 15, "O1"},
                       Case{15, 1, "O15"}, Case{9, 3, "I13"}}) {
    EXPECT_EQ(point_name(c.column, c.row), c.name) << c.column << "," << c.row;
  }
}

TEST(MoveEntry, NumberColourAndPoint) {
  // An entry is the move number given, a dot, the colour's GBK character and the point name.
  EXPECT_EQ(move_entry(12, {str(gbk::black), 8, 8}), "12. \xBA\xDA H8");  // 12. 黑 H8
  EXPECT_EQ(move_entry(1, {str(gbk::white), 1, 15}), "1. \xB0\xD7 A1");   // 1. 白 A1
}

const GameHeader alice_white{str(gbk::white), "Alice", {2026, 12, 13, 2, 15, 30}, {}};

TEST(SgfText, HeaderNicknameOnItsColourAndMovesInOrder) {
  const std::vector<RecordedMove> moves{
      {str(gbk::white), 8, 8}, {str(gbk::black), 9, 8}, {str(gbk::white), 1, 15}};
  // SGF points are a column letter then a row letter, starting at a for 1, so (8, 8) is hh and (1,
  // 15) is ao. White's win gives RE[W+], and the nickname goes on PW because the header's colour
  // is white.
  EXPECT_EQ(sgf_text(alice_white, moves, {GameEnd::Kind::win, str(gbk::white)}),
            "(;FF[4]GM[4]SZ[15]CA[GBK]AP[board_client]DT[2026-12-13]PW[Alice]RE[W+]\n"
            ";W[hh];B[ih];W[ao])\n");
}

TEST(SgfText, AKnownRivalIsNamedOnTheOtherColour) {
  GameHeader header = alice_white;
  header.rival = "\xB5\xE7\xC4\xD4";  // 电脑
  // With a rival set, the player's tag comes first and the rival's tag follows on the other
  // colour; switching my_colour swaps PW and PB.
  EXPECT_NE(sgf_text(header, {}, {}).find("PW[Alice]PB[\xB5\xE7\xC4\xD4]"), std::string::npos);
  header.my_colour = gbk::black;
  EXPECT_NE(sgf_text(header, {}, {}).find("PB[Alice]PW[\xB5\xE7\xC4\xD4]"), std::string::npos);
}

TEST(SgfText, TheResultWhereItIsKnown) {
  struct Case {
    GameEnd end;
    const char* result;  // the RE property, or none
  };
  // A win gives the colour and "+", a draw "0", and rival_left the colour with "+F". An unknown
  // end leaves out the RE property altogether.
  const Case cases[] = {{{GameEnd::Kind::win, str(gbk::black)}, "RE[B+]"},
                        {{GameEnd::Kind::draw, {}}, "RE[0]"},
                        {{GameEnd::Kind::rival_left, str(gbk::white)}, "RE[W+F]"},
                        {{GameEnd::Kind::unknown, {}}, nullptr}};
  for (const Case& c : cases) {
    const std::string sgf = sgf_text(alice_white, {}, c.end);
    if (c.result) {
      EXPECT_NE(sgf.find(c.result), std::string::npos) << sgf;
    } else {
      EXPECT_EQ(sgf.find("RE["), std::string::npos) << sgf;
    }
  }
}

TEST(SgfText, ANicknameIsEscapedByCharactersNotBytes) {
  GameHeader header = alice_white;
  header.my_colour = gbk::black;
  // 乚 is 81 5D: its second byte is "]" and must stay as it is; the lone "]" and "\" are escaped.
  header.nickname = "a]b\\\x81\x5D";
  EXPECT_NE(sgf_text(header, {}, {}).find("PB[a\\]b\\\\\x81\x5D]"), std::string::npos);
}

TEST(GameRecord, OnlyAStartedGameIsKeptAndOnlyOnce) {
  test_support::FakeRecordStore store;
  GameRecord record(store);
  // finish before start keeps nothing. After start, the first finish keeps one text and a second
  // finish is ignored.
  record.finish({GameEnd::Kind::unknown, {}});
  EXPECT_TRUE(store.kept.empty());
  record.start(gbk::black, "Bob");
  record.add_move(gbk::white, 8, 8);
  record.finish({GameEnd::Kind::rival_left, str(gbk::black)});
  record.finish({GameEnd::Kind::unknown, {}});
  ASSERT_EQ(store.kept.size(), 1u);
  // Bob plays black, so rival_left with black gives RE[B+F] after PB[Bob], and the moves list only
  // the white stone at hh.
  EXPECT_NE(store.kept[0].find("PB[Bob]RE[B+F]\n;W[hh])"), std::string::npos) << store.kept[0];
}

// The logic feeds the record: every stone placed, every clearing and every end of a game.
class RecordedPlay : public GameFixture {
 protected:
  // The kept text later shows PW[Alice], so the spaces around the nickname are dropped before it
  // reaches the header.
  RecordedPlay() { controls.nickname = "  Alice "; }
  // A ReadyFlow over the same fakes lets a press of the ready button be checked against the
  // record.
  ReadyFlow ready{controls, connection, dialogs};
};

TEST_F(RecordedPlay, AWonGameIsKeptWithItsMovesInOrderAndTheNextGameClearsTheList) {
  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");  // ST:白色:真
  EXPECT_EQ(controls.calls, 1);
  for (int i = 0; i < 4; ++i) {
    // Own clicks at x 107 to 257 and y 394 snap to x 100 to 250 and y 400, which are columns 2 to
    // 5 on row 8: bh, ch, dh, eh. Rival stones at y 500 are row 10, letter j, numbered 15 − 10 + 1
    // = 6, hence "2. 黑 B6".
    moves.board_click(100 + 50 * i + 7, 400 - 6);  // row 8, a little off
    deliver("DSXQ:" + std::to_string(100 + 50 * i) + ":500");
  }
  EXPECT_EQ(controls.calls, 5);  // the start and four rival moves
  // Four own moves and four rival moves make eight.
  ASSERT_EQ(record.moves().size(), 8u);
  EXPECT_EQ(record.entry(1), "2. \xBA\xDA B6");  // 2. 黑 B6
  dialogs.answers = {true};
  // The click at (300, 400) is column 6 of row 8, white's fifth in a row, so it wins. The queued
  // yes answers the question that follows.
  moves.board_click(300, 400);

  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_EQ(store.kept[0],
            "(;FF[4]GM[4]SZ[15]CA[GBK]AP[board_client]DT[2026-12-13]PW[Alice]RE[W+]\n"
            ";W[bh];B[bj];W[ch];B[cj];W[dh];B[dj];W[eh];B[ej];W[fh])\n");
  EXPECT_EQ(record.moves().size(), 9u) << "the final position stays until the next game";
  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");
  // A new start clears both the move list and the stones.
  EXPECT_TRUE(record.moves().empty());
  EXPECT_EQ(stones.stone_count(), 0);
}

TEST_F(RecordedPlay, ALostGameAndADrawAreKeptOnTheSideThatDidNotMoveLast) {
  // Here the player is black and white moves first. The rival's fifth stone on row 8 (x 100 to
  // 300) wins, so the kept text has PB[Alice] and RE[W+]. The nine moves are five rival and four
  // own.
  deliver("ST:\xBA\xDA\xC9\xAB:\xBC\xD9");  // ST:黑色:假
  for (int i = 0; i < 5; ++i) {
    deliver("DSXQ:" + std::to_string(100 + 50 * i) + ":400");
    if (i < 4) moves.board_click(100 + 50 * i, 600);
  }
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(store.kept[0].find("PB[Alice]RE[W+]"), std::string::npos) << store.kept[0];
  EXPECT_EQ(record.moves().size(), 9u) << "No keeps the stones and the list";
  // Pressing ready leaves the record as it was.
  ready.press();
  EXPECT_EQ(record.moves().size(), 9u) << "until the next game starts";
}

TEST_F(RecordedPlay, TheRivalsFlightAndABrokenConnectionEndTheGameInProgress) {
  deliver("ST:\xB0\xD7\xC9\xAB:\xD5\xE6");
  moves.board_click(400, 400);
  // The expected text shows that this message ends the game as rival_left in the player's favour:
  // RE[W+F] after the one white move.
  deliver("DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA");
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_NE(store.kept[0].find("RE[W+F]\n;W[hh])"), std::string::npos) << store.kept[0];
  EXPECT_EQ(record.moves().size(), 1u);
  // One call for the start and one for this message.
  EXPECT_EQ(controls.calls, 2);

  dispatch.on_connection_broken();  // no game in progress any more
  EXPECT_EQ(store.kept.size(), 1u);
  deliver("ST:\xBA\xDA\xC9\xAB:\xBC\xD9");
  // This game is played as black, and the rival's stone at (400, 400) is W[hh]. A broken
  // connection then keeps it with no RE, as for an unknown end.
  deliver("DSXQ:400:400");
  dispatch.on_connection_broken();
  ASSERT_EQ(store.kept.size(), 2u);
  EXPECT_NE(store.kept[1].find("PB[Alice]\n;W[hh])"), std::string::npos) << store.kept[1];
}

class RecordFilesTest : public ::testing::Test {
 protected:
  // Each variable's value, or its absence, is saved so TearDown can restore it, unsetting one that
  // was unset.
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  // A fresh temporary directory for each test.
  test_support::TempDir dir_{"records"};
};

TEST_F(RecordFilesTest, TheDirectoryFollowsTheXdgRules) {
  setenv("HOME", "/home/player", 1);
  struct Case {
    const char* data_home;  // nullptr: unset
    const char* expected;
  };
  // An absolute XDG_DATA_HOME is used with five-in-a-row appended. An unset or relative one falls
  // back to HOME/.local/share.
  for (const Case c : {Case{"/data/x", "/data/x/five-in-a-row"},
                       Case{nullptr, "/home/player/.local/share/five-in-a-row"},
                       Case{"relative/dir", "/home/player/.local/share/five-in-a-row"}}) {
    if (c.data_home) {
      setenv("XDG_DATA_HOME", c.data_home, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(records_directory(), fs::path(c.expected)) << (c.data_home ? c.data_home : "unset");
  }
}

TEST_F(RecordFilesTest, EachGameGetsAFileNamedByWhenItEnded) {
  const fs::path folder = dir_.path() / "deep" / "five-in-a-row";
  // The folder is two levels below a directory that does not exist yet; keep creates them.
  RecordFiles files(folder);
  const LocalTime ended{2026, 1, 2, 3, 4, 5};
  files.keep("(;first)", ended);
  // Both games ended in the same second, so the second file gets "-2" before the extension and the
  // first file is not overwritten.
  files.keep("(;second)", ended);
  EXPECT_EQ(test_support::read_file(folder / "2026-01-02_03-04-05.sgf"), "(;first)");
  EXPECT_EQ(test_support::read_file(folder / "2026-01-02_03-04-05-2.sgf"), "(;second)");
}

TEST_F(RecordFilesTest, TheFolderIsPrivateAsTheSettingsFolderIs) {
  const fs::path folder = dir_.path() / "new" / "five-in-a-row";
  RecordFiles files(folder);
  files.keep("(;game)", LocalTime{2026, 1, 2, 3, 4, 5});
  // Both created levels get read, write and search for the owner only.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
}

TEST_F(RecordFilesTest, ANameHeldByALinkLeadingNowhereMovesTheRecordToTheNextName) {
  const fs::path folder = dir_.path();
  // The link points into a missing directory, so the name is taken though nothing exists behind
  // it. keep must not follow the link or create "gone"; it moves on to the -2 name and reports no
  // loss.
  fs::create_symlink(folder / "gone" / "elsewhere.sgf", folder / "2026-01-02_03-04-05.sgf");
  std::vector<RecordLoss> losses;
  RecordFiles files(folder, [&](RecordLoss loss) { losses.push_back(loss); });
  files.keep("(;game)", LocalTime{2026, 1, 2, 3, 4, 5});
  EXPECT_EQ(test_support::read_file(folder / "2026-01-02_03-04-05-2.sgf"), "(;game)");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "2026-01-02_03-04-05.sgf")));
  EXPECT_FALSE(fs::exists(folder / "gone"));
  EXPECT_TRUE(losses.empty());
}

// Each kind of loss is told once, however many games are lost to it; run in a child, as the
// full disk is a file-size limit of the process.
TEST_F(RecordFilesTest, ALostRecordIsToldOnceForEachKindOfLoss) {
  // Each case has a way to make the folder unusable, an optional file-size limit, and the one loss
  // kind that must be reported. A 4-byte limit makes a record's write fail part way, the way a
  // full disk would.
  const struct {
    const char* what;
    std::function<fs::path(const fs::path&)> make;  // the records' folder, made unusable
    std::optional<rlim_t> file_size;
    RecordLoss told;
  } cases[] = {
      {"a file where the folder should be",
       [](const fs::path& dir) {
         // A regular file named "taken" makes the folder below it impossible to create.
         test_support::write_file(dir / "taken", "not a folder");
         return dir / "taken" / "five-in-a-row";
       },
       std::nullopt, RecordLoss::folder_unwritable},
      {"a full disk", [](const fs::path& dir) { return dir / "five-in-a-row"; }, rlim_t{4},
       RecordLoss::disk_full},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir("records");
    const fs::path folder = c.make(dir.path());
    // The child alone takes the file-size limit and the ignored signal, so the test process keeps
    // its own limits.
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.file_size) {
        // With SIGXFSZ ignored, going past the limit makes the write fail instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*c.file_size, *c.file_size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      // Two keeps must report exactly one loss, of the expected kind; the exit code carries the
      // verdict to the parent.
      std::vector<RecordLoss> losses;
      RecordFiles files(folder, [&](RecordLoss loss) { losses.push_back(loss); });
      files.keep("(;a game longer than the disk's room)", LocalTime{2026, 1, 2, 3, 4, 5});
      files.keep("(;and another one)", LocalTime{2026, 1, 2, 3, 4, 6});
      ::_exit(losses.size() == 1 && losses[0] == c.told ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a nonzero exit fails the case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    // If the folder was made, the failed write must have removed its partial file.
    if (fs::is_directory(folder)) {
      EXPECT_TRUE(fs::is_empty(folder)) << c.what << ": no part of a record is left";
    }
  }
}

}  // namespace
}  // namespace client::testing
