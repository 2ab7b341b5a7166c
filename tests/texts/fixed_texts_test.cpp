// Every fixed Chinese text of the programs beside its GBK bytes, written here as it reads: a
// reader of the definitions checks the bytes against this table, and the table against GBK.
#include <chronicle/date_units.h>
#include <client/extension/texts.h>
#include <client/link_texts.h>
#include <client/texts.h>
#include <protocol/extension.h>
#include <protocol/gbk_codec.h>
#include <protocol/gbk_literals.h>
#include <server/server_texts.h>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// One row of the table: gbk holds the bytes the programs define, utf8 the same text as written
// here, and name labels a failing row.
struct FixedText {
  const char* name;
  std::string_view gbk;
  std::string_view utf8;
};

// Rows that mix in ASCII, such as a file name or padding spaces, also check that the ASCII passes
// through both conversions unchanged.
const FixedText fixed_texts[] = {
    // The protocol's.
    {"protocol white", protocol::gbk::white, "白色"},
    {"protocol black", protocol::gbk::black, "黑色"},
    {"protocol yes", protocol::gbk::yes, "真"},
    {"protocol no", protocol::gbk::no, "假"},
    {"protocol draw", protocol::gbk::draw, "平局"},
    {"protocol rival_left", protocol::gbk::rival_left, "对手已离开"},
    {"protocol reason resigned", protocol::extension::reason::resigned, "认输"},
    {"protocol reason time_out", protocol::extension::reason::time_out, "超时"},
    {"protocol reason forfeit", protocol::extension::reason::forfeit, "掉线"},
    {"protocol reason agreed", protocol::extension::reason::agreed, "和棋"},
    // The server's.
    {"server received", server::texts::received, "收到的数据："},
    {"server position", server::texts::position, " 位置："},
    {"server port_changed", server::texts::port_changed, "改变端口："},
    {"server online_count", server::texts::online_count, "当前在线人数："},
    {"server persons", server::texts::persons, " 人"},
    {"server versus", server::texts::versus, "   VS   "},
    {"server cut_note_before", server::texts::cut_note_before, "……（全长 "},
    {"server cut_note_after", server::texts::cut_note_after, " 字节）"},
    {"server missing_library", server::texts::missing_library, "找不到日志库 "},
    {"server missing_function", server::texts::missing_function, " 或其中的函数 "},
    {"server program_ends", server::texts::program_ends, "，程序将退出。"},
    {"server error_caption", server::texts::error_caption, "错误"},
    {"server window_title", server::texts::window_title, "五子棋 服务器"},
    {"server port_caption", server::texts::port_caption, "端口号："},
    {"server change_caption", server::texts::change_caption, "修改"},
    {"server column 0", server::texts::column_titles[0], "客户IP"},
    {"server column 1", server::texts::column_titles[1], "状态"},
    {"server column 2", server::texts::column_titles[2], "昵称"},
    {"server column 3", server::texts::column_titles[3], "对手IP"},
    // The client's.
    {"client game_title", client::text::game_title, "五子棋"},
    {"client nickname_suffix", client::text::nickname_suffix, "  我的昵称："},
    {"client nickname_label", client::text::nickname_label, "我的昵称："},
    {"client ready", client::text::ready, "准备"},
    {"client readied", client::text::readied, "已准备"},
    {"client hint", client::text::hint, "提示"},
    {"client hint_white", client::text::hint_white, "提示1"},
    {"client hint_black", client::text::hint_black, "提示2"},
    {"client move_hint", client::text::move_hint, "下棋提示"},
    {"client won_caption", client::text::won_caption, "赢了"},
    {"client draw_caption", client::text::draw_caption, "平局"},
    {"client fled_caption", client::text::fled_caption, "对手逃跑"},
    {"client broken_caption", client::text::broken_caption, "连接已断开"},
    {"client no_rival_yet", client::text::no_rival_yet, "还没有找到对手，不能下棋"},
    {"client point_taken", client::text::point_taken, "当前位置已经有棋子了，不能再下！请换个位置"},
    {"client wait_for_rival", client::text::wait_for_rival,
     "对手还没有下棋哦，等对手下完棋后再下棋"},
    {"client lost_caption", client::text::lost_caption, "输了"},
    {"client regret", client::text::regret, "很遗憾，"},
    {"client congratulations", client::text::congratulations, "恭喜"},
    {"client won_play_again", client::text::won_play_again, "赢了！是否重新再玩一局？"},
    {"client draw_play_again", client::text::draw_play_again, "平局是否重新再玩一局？"},
    {"client rival_fled", client::text::rival_fled, "您的对手已经逃跑，本局结束！"},
    {"client connection_lost", client::text::connection_lost,
     "与服务器断开连接，棋盘和着法已保留。按“重新连接”可再次连接。"},
    {"client connect", client::text::connect, "连接"},
    {"client reconnect", client::text::reconnect, "重新连接"},
    {"client connected", client::text::connected, "已连接"},
    {"client connect_failed", client::text::connect_failed, "连接服务器失败，请重试"},
    {"client enter_nickname", client::text::enter_nickname, "请先输入昵称，好让对手知道败给了谁？"},
    {"client ok", client::text::ok, "确定"},
    {"client yes", client::text::yes, "是"},
    {"client no", client::text::no, "否"},
    {"client ideographic_space", client::text::ideographic_space, "　"},
    {"client background_file", client::text::background_file, "背景2.png"},
    {"client computer", client::text::computer, "电脑"},
    {"client open_bracket", client::text::open_bracket, "（"},
    {"client close_bracket", client::text::close_bracket, "）"},
    {"client easy", client::text::easy, "简单"},
    {"client medium", client::text::medium, "中等"},
    {"client hard", client::text::hard, "困难"},
    {"client play_white", client::text::play_white, "执白"},
    {"client play_black", client::text::play_black, "执黑"},
    {"client play_in_turn", client::text::play_in_turn, "轮流"},
    {"client practice", client::text::practice, "人机练习"},
    {"client sound", client::text::sound, "提示音"},
    {"client no_practice_in_game", client::text::no_practice_in_game,
     "正在与对手对局，不能人机练习"},
    {"status connecting", client::status::connecting, "正在连接服务器……"},
    {"status idle", client::status::idle, "请输入昵称，然后按准备"},
    {"status waiting", client::status::waiting, "已准备，等待对手……"},
    {"status you_play", client::status::you_play, "你执"},
    {"status your_move", client::status::your_move, "：轮到你下"},
    {"status rival_move", client::status::rival_move, "：等对手下"},
    {"status won", client::status::won, "你赢了！"},
    {"status lost", client::status::lost, "对手赢了"},
    {"status draw", client::status::draw, "平局"},
    {"status rival_left", client::status::rival_left, "对手已离开"},
    {"status computer_thinking", client::status::computer_thinking, "：电脑思考中……"},
    {"status not_connected", client::status::not_connected, "未连接："},
    {"status connection_lost", client::status::connection_lost, "与服务器的连接已断开"},
    {"status bad_address", client::status::bad_address, "地址格式不对"},
    {"status refused", client::status::refused, "连接被拒绝"},
    {"status no_answer", client::status::no_answer, "服务器无应答（超时）"},
    {"status unknown_host", client::status::unknown_host, "找不到该主机"},
    {"status unreachable", client::status::unreachable, "网络不可达"},
    {"status failed", client::status::failed, "连接失败"},
    {"status rival_is", client::status::rival_is, "对手："},
    {"extension resign", client::extension_text::resign, "认输"},
    {"extension offer_draw", client::extension_text::offer_draw, "求和"},
    {"extension rematch", client::extension_text::rematch, "再来一局"},
    {"extension confirm_resign", client::extension_text::confirm_resign, "确定认输吗？"},
    {"extension game_over_caption", client::extension_text::game_over_caption, "本局结束"},
    {"extension won_by_resign", client::extension_text::won_by_resign, "对手认输，你赢了！"},
    {"extension lost_by_resign", client::extension_text::lost_by_resign, "你认输了，本局结束。"},
    {"extension won_on_time", client::extension_text::won_on_time, "对手超时，你赢了！"},
    {"extension lost_on_time", client::extension_text::lost_on_time, "你超时了，本局判负。"},
    {"extension won_by_forfeit", client::extension_text::won_by_forfeit, "对手掉线未归，你赢了！"},
    {"extension agreed_draw", client::extension_text::agreed_draw, "双方同意和棋。"},
    {"extension draw_offered", client::extension_text::draw_offered, "对手求和，是否同意？"},
    {"extension rematch_offered", client::extension_text::rematch_offered,
     "对手邀请再来一局（执子互换），是否同意？"},
    {"extension draw_declined", client::extension_text::draw_declined, "对手没有同意和棋"},
    {"extension rematch_declined", client::extension_text::rematch_declined,
     "对手没有接受再来一局"},
    {"extension rival_away", client::extension_text::rival_away, "对手掉线，等待重连（还剩 "},
    {"extension seconds_left", client::extension_text::seconds_left, " 秒）"},
    {"extension rival_back", client::extension_text::rival_back, "对手已重新连接"},
    {"extension rival_prefix", client::extension_text::rival_prefix, "对手："},
    {"extension clock_prefix", client::extension_text::clock_prefix, "剩余 "},
    {"extension clock_suffix", client::extension_text::clock_suffix, " 秒"},
    {"extension draw_offer_sent", client::extension_text::draw_offer_sent, "已向对手求和"},
    {"extension rematch_offer_sent", client::extension_text::rematch_offer_sent,
     "已邀请对手再来一局"},
    {"extension resumed", client::extension_text::resumed, "已回到对局"},
    {"extension resign_button", client::extension_text::resign_button, "按钮_认输"},
    {"extension draw_button", client::extension_text::draw_button, "按钮_求和"},
    {"extension rematch_button", client::extension_text::rematch_button, "按钮_再来一局"},
    {"extension rival_label", client::extension_text::rival_label, "标签_对手"},
    {"extension clock_label", client::extension_text::clock_label, "标签_计时"},
    {"name board_view", client::name::board_view, "动画框1"},
    {"name own_stone", client::name::own_stone, "图片框1"},
    {"name nickname_label", client::name::nickname_label, "标签_我的昵称"},
    {"name nickname_box", client::name::nickname_box, "编辑框_我的昵称"},
    {"name status_label", client::name::status_label, "标签_状态"},
    {"name ready_button", client::name::ready_button, "按钮_准备"},
    {"name connection", client::name::connection, "客户1"},
    {"name move_list", client::name::move_list, "列表框_着法"},
    {"name sound_switch", client::name::sound_switch, "选择框_声音"},
    {"name practice_button", client::name::practice_button, "按钮_人机练习"},
    {"name level_box", client::name::level_box, "组合框_难度"},
    {"name colour_box", client::name::colour_box, "组合框_执子"},
    {"name server_box", client::name::server_box, "组合框_服务器"},
    {"name connect_button", client::name::connect_button, "按钮_连接"},
    // The log library's.
    {"log year", chronicle::units::year, "年"},
    {"log month", chronicle::units::month, "月"},
    {"log day", chronicle::units::day, "日"},
    {"log hour", chronicle::units::hour, "时"},
    {"log minute", chronicle::units::minute, "分"},
    {"log second", chronicle::units::second, "秒"},
};

TEST(FixedTexts, AreTheirChineseTextsInGbk) {
  // Every row is checked and each failure reports its own name, so one wrong text does not hide
  // the others.
  for (const FixedText& text : fixed_texts) {
    // Decoding the defined bytes must give the text written here.
    EXPECT_EQ(protocol::gbk_to_utf8(text.gbk), text.utf8) << text.name;
    // Encoding that text must give exactly the defined bytes, so a row fails whichever side is
    // off.
    EXPECT_EQ(protocol::utf8_to_gbk(text.utf8), text.gbk) << text.name;
  }
}

}  // namespace
