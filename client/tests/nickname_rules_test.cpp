#include <client/nickname_rules.h>
#include <client/ready_flow.h>

#include <protocol/gbk_codec.h>
#include <protocol/messages.h>
#include <protocol/text.h>

#include <gtest/gtest.h>

namespace client {
namespace {

TEST(NicknameFilter, KeepsOutWhatCannotTravelAndSaysWhy) {
  struct Case {
    std::string typed, kept;
    bool colon;
    std::string lacking;
    bool too_long;
  };
  const Case cases[] = {
      {"Tom", "Tom", false, "", false},
      {"Dr:Who", "DrWho", true, "", false},
      {"Zoë😀한", "Zo", false, "ë😀한", false},
      {"张三：李四", "张三：李四", false, "", false},  // the full-width colon travels
      {"é à ü ā", "é à ü ā", false, "", false},        // letters GBK holds
      {"a😀b😀c:", "abc", true, "😀", false},             // each refused character named once
      {std::string("a\0b", 3), "ab", false, "", false},
      {"\t", "\t", false, "", false},
      {std::string(25, 'x'), std::string(20, 'x'), false, "", true},
      {"一二三四五六七八九十一二三四五六七八九十多", "一二三四五六七八九十一二三四五六七八九十",
       false, "", true},
      {"\xFF\xFE", "", false, "\xFF\xFE", false},  // not UTF-8 at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const NicknameFilter filter = filter_nickname(c.typed);
    EXPECT_EQ(filter.kept, c.kept);
    EXPECT_EQ(filter.colon, c.colon);
    EXPECT_EQ(filter.lacking, c.lacking);
    EXPECT_EQ(filter.too_long, c.too_long);
    EXPECT_EQ(nickname_notice(filter).empty(), !filter.changed());
  }
  EXPECT_EQ(nickname_notice(filter_nickname("Zo:ë")), "昵称不能含半角冒号“:”；这些字符无法发送：ë");
}

// Whatever is typed, what the box keeps goes out unchanged and gives the server exactly the
// nickname and the ready mark, so the player is queued and paired.
TEST(NicknameFilter, EveryKeptNicknameReachesTheServerWhole) {
  const std::string typed[] = {"Dr:Who",  "Zoë😀한", "NC:x:OK",
                               "aXQ:1:2", "JS",     "ＸＱ：",
                               "  Tom　", "::::",   "昵称" + std::string(40, 'z'),
                               "\xC3"};
  for (const std::string& text : typed) {
    SCOPED_TRACE(text);
    const std::string kept = filter_nickname(text).kept;
    const std::string gbk = protocol::utf8_to_gbk(kept);
    EXPECT_EQ(protocol::gbk_to_utf8(gbk), kept) << "shown is not sent";
    const std::string nickname = trim_spaces(gbk);
    if (nickname.empty()) continue;  // refused by the ready flow with its own box
    const std::vector<std::string> messages =
        protocol::cut_delivery(protocol::make_ready(nickname), protocol::Receiver::server);
    ASSERT_EQ(messages.size(), 1u);
    const protocol::Fields fields = protocol::fields_of(messages[0]);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1], nickname);
    EXPECT_EQ(fields[2], protocol::ready_mark);
  }
}

}  // namespace
}  // namespace client
