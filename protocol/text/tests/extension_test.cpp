/*
 * Checks the extension against the six designed messages. The handshake rides as extra trailing
 * fields, builders give exact wire text, and readers refuse malformed fields. Results map to SGF
 * result codes, and cutting and relaying honour the new verbs only under Dialect::extended.
 * Readers are fed through fields_of, so each one sees the same split a connection would make.
 */
#include <protocol/extension.h>
#include <protocol/gbk_literals.h>
#include <protocol/messages.h>

#include <gtest/gtest.h>

namespace ext = protocol::extension;
namespace gbk = protocol::gbk;
using protocol::cut_delivery;
using protocol::Dialect;
using protocol::fields_of;
using protocol::Receiver;

namespace {

// Thirty-two bytes, the length secret_of accepts in the reader checks below.
const std::string secret(32, 'a');
// Owned copies of the GBK literals, so they can be joined with + into expected texts.
const std::string white(gbk::white), black(gbk::black), yes(gbk::yes), no(gbk::no);

}  // namespace

TEST(ExtensionHandshake, RidesAsAnExtraFieldThatTheSixMessagesReadersSkip) {
  // The ready message keeps fields 1 and 2 where a server of the six reads them.
  const std::string ready = ext::make_ready("abc");
  EXPECT_EQ(ready, "NC:abc:OK:KZ1");
  EXPECT_EQ(fields_of(ready)[1], "abc");
  EXPECT_EQ(fields_of(ready)[2], "OK");
  // With index 3 passed, only the exact mark the builder writes is accepted: a message with no
  // such field, or with a different suffix, fails.
  EXPECT_TRUE(ext::offers_mark(fields_of(ready), 3));
  EXPECT_FALSE(ext::offers_mark(fields_of(protocol::make_ready("abc")), 3));
  EXPECT_FALSE(ext::offers_mark(fields_of("NC:abc:OK:KZ2"), 3));

  // "ST" keeps the colour in field 1, which is all a client of the six reads.
  const std::string start = ext::make_start(true, {7, secret, 180});
  EXPECT_EQ(start, "ST:" + white + ":" + yes + ":KZ1:7:" + secret + ":180");
  // The extended start begins with the exact bytes of the plain one, so a reader that takes only
  // field 1 sees the same colour.
  EXPECT_EQ(start.substr(0, protocol::make_start(true).size()), protocol::make_start(true));
  EXPECT_EQ(ext::start_of(fields_of(start)), (ext::Start{7, secret, 180}));
  // A start without the extra fields yields no extended data at all, not defaults.
  EXPECT_EQ(ext::start_of(fields_of(protocol::make_start(false))), std::nullopt);
}

// Game numbers, answers and clocks are written as plain decimal. A resumed game writes its move
// count and then each move's two coordinates, so two moves add five fields.
TEST(ExtensionBuilders, GiveTheTextOfEachVerb) {
  const struct {
    std::string built, expected;
  } cases[] = {
      {ext::make_resign(12), "RS:12"},
      {ext::make_draw(12, true), "QH:12:" + yes},
      {ext::make_draw(12, false), "QH:12:" + no},
      {ext::make_rematch(3, true), "ZL:3:" + yes},
      {ext::make_resume(3, secret), "CL:3:" + secret},
      {ext::make_rival_name(3, "\xD5\xC5\xC8\xFD"), "DSNC:3:\xD5\xC5\xC8\xFD"},  // 张三
      {ext::make_rival_draw(3, false), "DSQH:3:" + no},
      {ext::make_rival_rematch(3, true), "DSZL:3:" + yes},
      {ext::make_result({3, white, std::string(ext::reason::resigned)}),
       "JG:3:" + white + ":\xC8\xCF\xCA\xE4"},
      {ext::make_rival_away(3, 60), "DSDX:3:60"},
      {ext::make_rival_back(3), "DSHF:3"},
      {ext::make_resumed({3, black, secret, 1500, 180, {{100, 200}, {150, 250}}}),
       "HF:3:" + black + ":" + secret + ":1500:180:2:100:200:150:250"},
      {ext::make_resume_refused(), "HF:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(ExtensionNames, AreBoundedToWholeCharactersAndNeverCutIntoAMessage) {
  // 40 bytes of 中 become 32: sixteen whole characters.
  std::string long_name;
  for (int i = 0; i < 20; ++i) long_name += "\xD6\xD0";
  // Twenty repetitions of a two-byte character make 40 bytes; the 32-byte limit falls on a
  // character boundary, so exactly sixteen remain.
  EXPECT_EQ(ext::make_rival_name(1, long_name), "DSNC:1:" + long_name.substr(0, 32));
  // An odd limit never splits a character: a lead byte then 31 bytes of pairs.
  EXPECT_EQ(ext::make_rival_name(1, "a" + long_name), "DSNC:1:a" + long_name.substr(0, 30));
  // A name ending in the rival-left verb would be cut into a departure; the verb is dropped.
  EXPECT_EQ(ext::make_rival_name(1, "bobDSLK"), "DSNC:1:bob");
  // A verb may start mid-field when it runs to the end, so what matters is whether the text after
  // it holds its verb's fields. 'xST' and 'aHF' leave one field where two are read, and 'DSXQ'
  // leaves one of three. A trailing DSLK needs only one field, so the builder must remove it, as
  // 'bobDSLK' shows.
  for (const char* name : {"bobDSLK", "DSLK", "xST", "aHF", "DSXQ"}) {
    const std::string text = ext::make_rival_name(1, name);
    EXPECT_EQ(cut_delivery(text, Receiver::client, Dialect::extended).size(), 1u) << name;
  }
}

TEST(ExtensionReaders, RefuseMissingOutOfBoundsAndUnwrittenForms) {
  EXPECT_EQ(ext::game_of(fields_of("RS:12")), 12);
  // Game numbers must be plain positive decimal, with no sign, no leading zero, no full-width
  // digit and no letters, and must be below 1000000000. An absent or empty field also fails.
  for (const char* bad : {"RS", "RS:", "RS:0", "RS:012", "RS:-1", "RS:+3", "RS:1000000000",
                          "RS:99999999999", "RS:1a", "RS:\xA3\xB1"}) {
    EXPECT_EQ(ext::game_of(fields_of(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(ext::answer_of(fields_of("QH:1:" + yes)), true);
  EXPECT_EQ(ext::answer_of(fields_of("QH:1:" + no)), false);
  EXPECT_EQ(ext::answer_of(fields_of("QH:1")), std::nullopt);
  EXPECT_EQ(ext::answer_of(fields_of("QH:1:ok")), std::nullopt);

  EXPECT_EQ(ext::secret_of(fields_of("CL:1:" + secret)), secret);
  // Exactly 32 bytes are required; an uppercase A, or a trailing g, is refused too.
  for (const std::string& bad : {std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'),
                                 std::string(31, 'a') + "g"}) {
    EXPECT_EQ(ext::secret_of(fields_of("CL:1:" + bad)), std::nullopt) << bad;
  }

  // A draw is written with the draw word in the winner's place. An unknown colour, an unknown
  // reason or a missing reason field yields nothing.
  EXPECT_EQ(ext::result_of(fields_of("JG:2:" + std::string(gbk::draw) + ":\xBA\xCD\xC6\xE5")),
            (ext::Result{2, std::string(gbk::draw), "\xBA\xCD\xC6\xE5"}));
  EXPECT_EQ(ext::result_of(fields_of("JG:2:red:\xBA\xCD\xC6\xE5")), std::nullopt);
  EXPECT_EQ(ext::result_of(fields_of("JG:2:" + white + ":why")), std::nullopt);
  EXPECT_EQ(ext::result_of(fields_of("JG:2:" + white)), std::nullopt);

  EXPECT_EQ(ext::seconds_of(fields_of("DSDX:1:60")), 60);
  EXPECT_EQ(ext::seconds_of(fields_of("DSDX:1:86401")), std::nullopt);

  EXPECT_EQ(ext::start_of(fields_of("ST:" + white + ":" + yes + ":KZ1:7:" + secret)),
            std::nullopt);  // no clock field
  EXPECT_EQ(ext::start_of(fields_of("ST:" + white + ":" + yes + ":KZ1:0:" + secret + ":1")),
            std::nullopt);  // no game 0
}

// The count after the clock fields must match the pairs that follow. A count of 2 needs four
// numbers but only three follow, and a count of 226 with nothing after it is refused.
TEST(ExtensionReaders, TakeAResumedGameOnlyWhenItsMoveCountMatches) {
  const ext::Resumed game{9, white, secret, 2500, 60, {{100, 200}, {150, 250}, {175, 330}}};
  EXPECT_EQ(ext::resumed_of(fields_of(ext::make_resumed(game))), game);
  EXPECT_EQ(ext::resumed_of(fields_of("HF:9:" + white + ":" + secret + ":0:0:2:1:2:3")),
            std::nullopt);
  EXPECT_EQ(ext::resumed_of(fields_of("HF:9:" + white + ":" + secret + ":0:0:226")), std::nullopt);
  EXPECT_EQ(ext::resumed_of(fields_of(ext::make_resume_refused())), std::nullopt);
}

// SGF result codes: the winner's colour letter, then R, T or F for resignation, time-out or
// forfeit, and 0 for an agreed draw.
TEST(ExtensionRecords, NameTheWinnerAndHow) {
  const struct {
    std::string winner;
    std::string_view reason;
    const char* sgf;
  } cases[] = {
      {black, ext::reason::resigned, "B+R"}, {white, ext::reason::resigned, "W+R"},
      {black, ext::reason::time_out, "B+T"}, {white, ext::reason::time_out, "W+T"},
      {white, ext::reason::forfeit, "W+F"},  {std::string(gbk::draw), ext::reason::agreed, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ext::record_result({1, c.winner, std::string(c.reason)}), c.sgf) << c.sgf;
  }
}

// One delivery and the expected cutting under each dialect.
struct ExtendedCut {
  const char* name;
  Receiver receiver;
  std::string delivery;
  std::vector<std::string> design, extended;
};

void PrintTo(const ExtendedCut& c, std::ostream* out) { *out << c.name; }

class ExtendedCutting : public testing::TestWithParam<ExtendedCut> {};

// The new verbs are cut only on connections that negotiated them; the six are cut as before.
TEST_P(ExtendedCutting, CutsTheNewVerbsOnlyOnAConnectionThatKnowsThem) {
  const ExtendedCut& c = GetParam();
  // The same bytes are cut under both dialects; Dialect::design must ignore every extension verb,
  // so only the six verbs cut there.
  EXPECT_EQ(cut_delivery(c.delivery, c.receiver, Dialect::design), c.design);
  EXPECT_EQ(cut_delivery(c.delivery, c.receiver, Dialect::extended), c.extended);
}

// In MoveThenResign, 'XQ:100:200' holds its three fields and 'RS:4' holds the two RS reads, so the
// extended dialect cuts before RS. Without the game number, RS holds one field and nothing is cut.
// Under design, QH, DSNC and JG are unknown, so no cut can fall before them, and a message
// starting with QH has no known verb.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, ExtendedCutting,
    testing::Values(ExtendedCut{"MoveThenResign",
                                Receiver::server,
                                "XQ:100:200RS:4",
                                {"XQ:100:200RS:4"},
                                {"XQ:100:200", "RS:4"}},
                    ExtendedCut{"ResignWithoutGame",
                                Receiver::server,
                                "XQ:100:200RS",
                                {"XQ:100:200RS"},
                                {"XQ:100:200RS"}},
                    ExtendedCut{"DrawOfferThenMove",
                                Receiver::server,
                                "QH:4:" + yes + "XQ:1:2",
                                {"QH:4:" + yes + "XQ:1:2"},
                                {"QH:4:" + yes, "XQ:1:2"}},
                    ExtendedCut{
                        "StartThenName",
                        Receiver::client,
                        "ST:" + white + ":" + yes + ":KZ1:4:" + secret + ":0DSNC:4:bob",
                        {"ST:" + white + ":" + yes + ":KZ1:4:" + secret + ":0DSNC:4:bob"},
                        {"ST:" + white + ":" + yes + ":KZ1:4:" + secret + ":0", "DSNC:4:bob"}},
                    ExtendedCut{"MoveThenResult",
                                Receiver::client,
                                "DSXQ:1:2JG:4:" + white + ":\xB3\xAC\xCA\xB1",
                                {"DSXQ:1:2JG:4:" + white + ":\xB3\xAC\xCA\xB1"},
                                {"DSXQ:1:2", "JG:4:" + white + ":\xB3\xAC\xCA\xB1"}},
                    ExtendedCut{"SixStillCutAlike",
                                Receiver::client,
                                "DSXQ:1:2DSLK",
                                {"DSXQ:1:2", "DSLK"},
                                {"DSXQ:1:2", "DSLK"}}));

// y is trimmed at the first verb of the receiver's dialect, matched anywhere and not only as a
// whole field. So HF is trimmed only for an extended receiver.
TEST(ExtendedRelay, EndsTheRelayedFieldBeforeAnyVerbOfTheReceiversDialect) {
  EXPECT_EQ(protocol::make_relayed_move("100", "200HF", Dialect::design), "DSXQ:100:200HF");
  EXPECT_EQ(protocol::make_relayed_move("100", "200HF", Dialect::extended), "DSXQ:100:200");
  EXPECT_EQ(protocol::make_relayed_move("100", "200", Dialect::extended), "DSXQ:100:200");
}
