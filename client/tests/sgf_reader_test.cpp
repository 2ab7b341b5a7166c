/*
 * Tests read_sgf, which turns an SGF text into a game record or gives a reason text. Valid rows
 * check that only the main line's moves come out, as RecordedMove values holding a colour text and
 * a 1-based column and row. Invalid rows check the reason each kind of fault yields. A round trip
 * through sgf_text checks that the reader accepts what the game record writer produces, escaped
 * names included.
 */
#include <client/game_record.h>
#include <client/sgf_reader.h>
#include <client/texts.h>

#include <protocol/gbk_literals.h>

#include <gtest/gtest.h>

namespace client {
namespace {

namespace gbk = protocol::gbk;

// Builds expected moves with the same colour texts the protocol uses, so they compare equal to the
// reader's output.
RecordedMove black(int column, int row) { return {std::string(gbk::black), column, row}; }
RecordedMove white(int column, int row) { return {std::string(gbk::white), column, row}; }

TEST(SgfReader, ReadsTheMainLineOfAFiveInARowRecord) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<RecordedMove> moves;
  };
  // Point letters count from a as 1 to o as 15, so W[bh] gives column 2, row 8 and B[bj] gives
  // column 2, row 10.
  const Case cases[] = {
      {"ours",
       "(;FF[4]GM[4]SZ[15]CA[GBK]AP[board_client]DT[2026-12-13]PW[Alice]RE[W+]\n"
       ";W[bh];B[bj];W[ch])\n",
       {white(2, 8), black(2, 10), white(3, 8)}},
      {"another program's, with blanks, comments and a byte-order mark",
       "\xEF\xBB\xBF (\n ; FF [4] GM[4] SZ[15] C[a comment with \\] inside]\n ;B[hh]C[x]\n ;W[ih])",
       {black(8, 8), white(9, 8)}},
      {"variations: only the first of each is the main line",
       "(;GM[4]SZ[15];B[hh](;W[ii](;B[jj])(;B[aa]))(;W[gg];B[ff]))",
       {black(8, 8), white(9, 9), black(10, 10)}},
      {"no moves", "(;FF[4]GM[4]SZ[15])", {}},
      {"old mixed-case names and SZ as columns:rows",
       "(;GaMe[4]SZ[15:15];B[aa];W[oo])",
       {black(1, 1), white(15, 15)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SgfReading reading = read_sgf(c.text);
    ASSERT_TRUE(reading.record) << reading.reason;
    EXPECT_EQ(reading.record->moves, c.moves);
  }
}

TEST(SgfReader, AFileThatIsNoSuchRecordSaysWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view reason;
  };
  // Syntax faults give not_sgf, and a missing GM or one other than 4 gives not_gomoku. FF other
  // than 4 gives not_ff4, though the first test shows FF may be absent. A size other than 15 gives
  // not_fifteen. Moves that are off the board, empty, repeated or made by set-up stones give
  // bad_record_move.
  const Case cases[] = {
      {"empty", "", text::not_sgf},
      {"a picture", "\x89PNG\r\n\x1A\n", text::not_sgf},
      {"unclosed", "(;GM[4]SZ[15];B[hh]", text::not_sgf},
      {"unclosed value", "(;GM[4]SZ[15];B[hh)", text::not_sgf},
      {"a property without a value", "(;GM[4]SZ[15];B)", text::not_sgf},
      {"a go game", "(;FF[4]GM[1]SZ[19];B[pd])", text::not_gomoku},
      {"no game named", "(;FF[4]SZ[15];B[hh])", text::not_gomoku},
      {"another format version", "(;FF[3]GM[4]SZ[15])", text::not_ff4},
      {"a 19x19 board", "(;GM[4]SZ[19];B[hh])", text::not_fifteen},
      {"off the board", "(;GM[4]SZ[15];B[pp])", text::bad_record_move},
      {"a pass", "(;GM[4]SZ[15];B[])", text::bad_record_move},
      {"one point twice", "(;GM[4]SZ[15];B[hh];W[hh])", text::bad_record_move},
      {"set-up stones", "(;GM[4]SZ[15]AB[hh][ii];W[jj])", text::bad_record_move},
      {"too deep", std::string(5000, '(') + ";GM[4]SZ[15]" + std::string(5000, ')'), text::not_sgf},
      {"too large", "(;GM[4]SZ[15]C[" + std::string(max_sgf_bytes, 'x') + "])",
       text::record_too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SgfReading reading = read_sgf(c.text);
    EXPECT_FALSE(reading.record);
    EXPECT_EQ(reading.reason, c.reason);
  }
}

TEST(SgfReader, ReadsBackWhatTheGameRecordWrites) {
  const std::vector<RecordedMove> moves{white(8, 8), black(9, 9), white(1, 15), black(15, 1)};
  // The white name holds ] and \, which the writer must escape and the reader unescape. The black
  // name is non-ASCII bytes, and the record comes back flagged gbk.
  const GameHeader header{std::string(gbk::white), "a]b\\c", {2026, 12, 13, 1, 2, 3}, "\xB5\xE7"};
  const SgfReading reading = read_sgf(sgf_text(header, moves, {GameEnd::Kind::forfeit, "x"}));
  ASSERT_TRUE(reading.record);
  EXPECT_EQ(reading.record->moves, moves);
  EXPECT_EQ(reading.record->white, "a]b\\c");
  EXPECT_EQ(reading.record->black, "\xB5\xE7");
  EXPECT_TRUE(reading.record->gbk);
}

}  // namespace
}  // namespace client
