/*
 * Tests the two text helpers and the ReadyFlow that runs when the ready button is pressed.
 * trim_spaces strips ASCII spaces and the two-byte ideographic space from both ends, but only on
 * character boundaries. caption_with_nickname appends text::nickname_suffix and the name to a
 * caption exactly once. The fixture wires the flow to fake controls, connection and dialogs, so
 * each test sets a nickname, presses, and inspects what was sent, shown and enabled.
 */
#include <client/ready_flow.h>
#include <client/texts.h>

#include <board/stone_set.h>
#include <client/built_in.h>
#include <protocol/gbk_literals.h>
#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

namespace client {
namespace {

constexpr std::string_view ideographic_space = "\xA1\xA1";

TEST(TrimSpaces, RemovesOnlyAsciiAndIdeographicSpacesAtBothEnds) {
  // Tabs, CR and LF are not spaces and inner spaces stay; an A1 A1 pair counts as a space only
  // when it starts a character.
  const std::pair<std::string, std::string> cases[] = {
      {"  Tom" + std::string(ideographic_space), "Tom"},
      {std::string(ideographic_space) + std::string(ideographic_space) + "x", "x"},
      {"a b", "a b"},
      {"\t", "\t"},
      {" \r\n ", "\r\n"},
      {"  " + std::string(ideographic_space) + " ", ""},
      {"", ""},
      // 啊 (B0 A1) then a lone A1: no ideographic space is formed across the character boundary.
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      // x, an ideographic space, then a truncated lead byte: the last character is not a space.
      {"x\xA1\xA1\xA1", "x\xA1\xA1\xA1"},
      {"\xA3\xA0", "\xA3\xA0"},  // other full-width blanks stay
  };
  for (const auto& [input, trimmed] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(trim_spaces(input), trimmed);
  }
}

class ReadyFlowTest : public ::testing::Test {
 protected:
  ReadyFlowTest() {
    built_in::install_stone_templates(stones);
    // The caption starts as "title" so tests can see exactly what the flow appends to it.
    controls.window_caption = "title";
  }

  board::StoneSet stones;
  test_support::FakeControls controls;
  test_support::FakeConnection connection;
  test_support::FakeDialogs dialogs;
  test_support::FakeRecordStore store;
  GameRecord record{store};
  ReadyFlow flow{controls, connection, dialogs};
};

TEST_F(ReadyFlowTest, ANicknameOfSpacesAloneIsRefusedAndChangesNoControl) {
  // An empty box and a box of spaces alone are both refused. boxes is cleared each round so each
  // nickname's single hint is counted on its own.
  for (const std::string& nickname : {std::string(), "  " + std::string(ideographic_space)}) {
    SCOPED_TRACE(nickname);
    dialogs.boxes.clear();
    controls.nickname = nickname;

    flow.press();

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text::enter_nickname);
    EXPECT_EQ(dialogs.boxes[0].caption, text::hint);
    EXPECT_FALSE(dialogs.boxes[0].question);
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_EQ(controls.ready_caption, text::ready);
    EXPECT_TRUE(controls.ready_enabled);
    EXPECT_TRUE(controls.nickname_enabled);
    EXPECT_EQ(controls.window_caption, "title");
  }
}

TEST_F(ReadyFlowTest, SendsTheTrimmedNicknameAndLocksTheControls) {
  const std::string box_text = "  Tom" + std::string(ideographic_space);
  controls.nickname = box_text;

  flow.press();

  // The message is NC:<name>:OK with the trimmed name, while the window caption receives the box
  // text as typed, trailing ideographic space included.
  EXPECT_EQ(connection.sent, std::vector<std::string>{"NC:Tom:OK"});
  EXPECT_EQ(controls.ready_caption, text::readied);
  EXPECT_FALSE(controls.ready_enabled);
  EXPECT_FALSE(controls.nickname_enabled);
  EXPECT_EQ(controls.window_caption, "title" + std::string(text::nickname_suffix) + box_text);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ReadyFlowTest, TheNicknameGoesOutUncheckedColonsAndTabsIncluded) {
  // Nothing is escaped: a colon, a tab or a two-byte character goes between NC: and :OK as it is,
  // so the message can hold more colons than it has fields.
  for (const auto& [nickname, sent] : {std::pair{"a:b", "NC:a:b:OK"}, std::pair{"\t", "NC:\t:OK"},
                                       std::pair{"a\xA3\xBA"
                                                 "b",
                                                 "NC:a\xA3\xBA"
                                                 "b:OK"}}) {
    connection.sent.clear();
    controls.nickname = nickname;
    flow.press();
    EXPECT_EQ(connection.sent, std::vector<std::string>{sent});
  }
}

TEST_F(ReadyFlowTest, APressAfterAGameKeepsTheFinalPositionAndNamesThePlayerOnceInTheTitle) {
  controls.nickname = "Tom ";
  flow.press();
  stones.add_stone(protocol::gbk::white, 400, 400);
  // Re-enabling the button with text::ready, as after a game, makes the next presses count as
  // presses for a new game.
  controls.set_ready_button(text::ready, true);  // the game is over

  for (int game = 0; game < 4; ++game) flow.press();

  EXPECT_EQ(stones.stone_count(), 1);  // until the next game starts
  // One press before the game plus four after it gives five identical messages. The caption still
  // names the player once, not once per press.
  EXPECT_EQ(connection.sent, std::vector<std::string>(5, "NC:Tom:OK"));
  EXPECT_EQ(controls.window_caption, "title" + std::string(text::nickname_suffix) + "Tom ");
}

TEST(CaptionWithNickname, NamesThePlayerOnceWhateverTheCaptionHeld) {
  const std::string suffix(text::nickname_suffix);
  const std::pair<std::string, std::string> cases[] = {
      {"title", "title" + suffix + "Tom"},
      {"title" + suffix + "Tom", "title" + suffix + "Tom"},
      {"title" + suffix + "Tom" + suffix + "Tom", "title" + suffix + "Tom"},
      // A suffix's first byte as the second byte of a character is no suffix.
      {"\x81" + suffix, "\x81" + suffix + suffix + "Tom"},
  };
  // The second and third rows show that one or more trailing suffix-and-name pairs collapse into a
  // single pair.
  for (const auto& [caption, expected] : cases)
    EXPECT_EQ(caption_with_nickname(caption, "Tom"), expected);
}

}  // namespace
}  // namespace client
