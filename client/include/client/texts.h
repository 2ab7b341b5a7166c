/*
 * Holds the fixed texts the client shows or looks up, as constexpr string_view constants over
 * string literals, in four groups: window and box texts, status-line phrases, control names, and
 * file and configuration keys. The literals have static storage, so a view of one, such as
 * SgfReading::reason, stays valid for the program's life. A size counts bytes, not characters: a
 * GBK Chinese character takes two bytes, so ready has size 4. Several constants are pieces meant
 * to be joined, such as a prefix that ends in a full-width colon or comma.
 */
#pragma once
// The client's own Chinese texts and control names, as GBK bytes; the windows convert them.
#include <string_view>

namespace client::text {

inline constexpr std::string_view game_title = "\xCE\xE5\xD7\xD3\xC6\xE5";  // 五子棋
// Plain ASCII needs no conversion, since GBK keeps ASCII bytes as they are.
inline constexpr std::string_view credit = "by the Five-in-a-Row team";
// This is nickname_label with two ASCII blanks in front: the first two bytes are 0x20, and the
// rest match it byte for byte.
inline constexpr std::string_view nickname_suffix =
    "\x20\x20\xCE\xD2\xB5\xC4\xEA\xC7\xB3\xC6\xA3\xBA";  // "  我的昵称："
inline constexpr std::string_view nickname_label =
    "\xCE\xD2\xB5\xC4\xEA\xC7\xB3\xC6\xA3\xBA";                                   // 我的昵称：
// ready and readied are the ready button's two captions: the code sets readied with the button
// greyed and ready with it enabled.
inline constexpr std::string_view ready = "\xD7\xBC\xB1\xB8";                     // 准备
inline constexpr std::string_view readied = "\xD2\xD1\xD7\xBC\xB1\xB8";           // 已准备
inline constexpr std::string_view sound = "\xCC\xE1\xCA\xBE\xD2\xF4";             // 提示音
inline constexpr std::string_view practice = "\xC8\xCB\xBB\xFA\xC1\xB7\xCF\xB0";  // 人机练习
// The levels of 组合框_难度 and the choices of 组合框_执子, in their order.
inline constexpr std::string_view easy = "\xBC\xF2\xB5\xA5";          // 简单
inline constexpr std::string_view medium = "\xD6\xD0\xB5\xC8";        // 中等
inline constexpr std::string_view hard = "\xC0\xA7\xC4\xD1";          // 困难
inline constexpr std::string_view play_white = "\xD6\xB4\xB0\xD7";    // 执白
inline constexpr std::string_view play_black = "\xD6\xB4\xBA\xDA";    // 执黑
inline constexpr std::string_view play_in_turn = "\xC2\xD6\xC1\xF7";  // 轮流
// The computer's name in the record of a practice game: 电脑（简单） and so on.
inline constexpr std::string_view computer = "\xB5\xE7\xC4\xD4";  // 电脑
// The brackets are full-width and take two bytes each, so the computer's name at the easy level is
// 4 + 2 + 4 + 2 = 12 bytes.
inline constexpr std::string_view open_bracket = "\xA3\xA8";      // （
inline constexpr std::string_view close_bracket = "\xA3\xA9";     // ）

inline constexpr std::string_view hint = "\xCC\xE1\xCA\xBE";                       // 提示
inline constexpr std::string_view hint_white = "\xCC\xE1\xCA\xBE\x31";             // 提示1
inline constexpr std::string_view hint_black = "\xCC\xE1\xCA\xBE\x32";             // 提示2
inline constexpr std::string_view move_hint = "\xCF\xC2\xC6\xE5\xCC\xE1\xCA\xBE";  // 下棋提示
inline constexpr std::string_view won_caption = "\xD3\xAE\xC1\xCB";                // 赢了
inline constexpr std::string_view draw_caption = "\xC6\xBD\xBE\xD6";               // 平局
inline constexpr std::string_view fled_caption = "\xB6\xD4\xCA\xD6\xCC\xD3\xC5\xDC";  // 对手逃跑
inline constexpr std::string_view broken_caption =
    "\xC1\xAC\xBD\xD3\xD2\xD1\xB6\xCF\xBF\xAA";  // 连接已断开

// 还没有找到对手，不能下棋
inline constexpr std::string_view no_rival_yet =
    "\xBB\xB9\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xB6\xD4\xCA\xD6\xA3\xAC\xB2\xBB\xC4\xDC\xCF\xC2\xC6"
    "\xE5";
// 当前位置已经有棋子了，不能再下！请换个位置
inline constexpr std::string_view point_taken =
    "\xB5\xB1\xC7\xB0\xCE\xBB\xD6\xC3\xD2\xD1\xBE\xAD\xD3\xD0\xC6\xE5\xD7\xD3\xC1\xCB\xA3\xAC\xB2"
    "\xBB"
    "\xC4\xDC\xD4\xD9\xCF\xC2\xA3\xA1\xC7\xEB\xBB\xBB\xB8\xF6\xCE\xBB\xD6\xC3";
// 对手还没有下棋哦，等对手下完棋后再下棋
inline constexpr std::string_view wait_for_rival =
    "\xB6\xD4\xCA\xD6\xBB\xB9\xC3\xBB\xD3\xD0\xCF\xC2\xC6\xE5\xC5\xB6\xA3\xAC\xB5\xC8\xB6\xD4\xCA"
    "\xD6"
    "\xCF\xC2\xCD\xEA\xC6\xE5\xBA\xF3\xD4\xD9\xCF\xC2\xC6\xE5";
inline constexpr std::string_view lost_caption = "\xCA\xE4\xC1\xCB";            // 输了
// This ends in a full-width comma, so it opens a longer sentence rather than standing alone.
inline constexpr std::string_view regret = "\xBA\xDC\xD2\xC5\xBA\xB6\xA3\xAC";  // 很遗憾，
inline constexpr std::string_view congratulations = "\xB9\xA7\xCF\xB2";         // 恭喜
// 赢了！是否重新再玩一局？
inline constexpr std::string_view won_play_again =
    "\xD3\xAE\xC1\xCB\xA3\xA1\xCA\xC7\xB7\xF1\xD6\xD8\xD0\xC2\xD4\xD9\xCD\xE6\xD2\xBB\xBE\xD6\xA3"
    "\xBF";
// 平局是否重新再玩一局？
inline constexpr std::string_view draw_play_again =
    "\xC6\xBD\xBE\xD6\xCA\xC7\xB7\xF1\xD6\xD8\xD0\xC2\xD4\xD9\xCD\xE6\xD2\xBB\xBE\xD6\xA3\xBF";
// 您的对手已经逃跑，本局结束！
inline constexpr std::string_view rival_fled =
    "\xC4\xFA\xB5\xC4\xB6\xD4\xCA\xD6\xD2\xD1\xBE\xAD\xCC\xD3\xC5\xDC\xA3\xAC\xB1\xBE\xBE\xD6\xBD"
    "\xE1"
    "\xCA\xF8\xA3\xA1";
// 连接服务器失败，请重试
inline constexpr std::string_view connect_failed =
    "\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD6\xD8\xCA\xD4";
// 正在与对手对局，不能人机练习
inline constexpr std::string_view no_practice_in_game =
    "\xD5\xFD\xD4\xDA\xD3\xEB\xB6\xD4\xCA\xD6\xB6\xD4\xBE\xD6\xA3\xAC\xB2\xBB\xC4\xDC\xC8\xCB"
    "\xBB\xFA\xC1\xB7\xCF\xB0";
// 请先输入昵称，好让对手知道败给了谁？
inline constexpr std::string_view enter_nickname =
    "\xC7\xEB\xCF\xC8\xCA\xE4\xC8\xEB\xEA\xC7\xB3\xC6\xA3\xAC\xBA\xC3\xC8\xC3\xB6\xD4\xCA\xD6\xD6"
    "\xAA"
    "\xB5\xC0\xB0\xDC\xB8\xF8\xC1\xCB\xCB\xAD\xA3\xBF";

// Under the nickname box, when it leaves typed characters out.
inline constexpr std::string_view nickname_no_colon =
    "\xEA\xC7\xB3\xC6\xB2\xBB\xC4\xDC\xBA\xAC\xB0\xEB\xBD\xC7\xC3\xB0\xBA\xC5\xA1\xB0\x3A\xA1"
    "\xB1";  // 昵称不能含半角冒号“:”
// This ends in a full-width colon, so the characters it names follow it.
inline constexpr std::string_view nickname_cannot_send =
    "\xD5\xE2\xD0\xA9\xD7\xD6\xB7\xFB\xCE\xDE\xB7\xA8\xB7\xA2\xCB\xCD\xA3\xBA";  // 这些字符无法发送：
// The digits are written as the escapes \x32\x30 because a hex escape takes every hex digit after
// it: a plain 20 after \xE0 would be read as the single escape \xE020, which is too large for a
// char.
inline constexpr std::string_view nickname_too_long =
    "\xEA\xC7\xB3\xC6\xD7\xEE\xB6\xE0\x32\x30\xB8\xF6\xD7\xD6";   // 昵称最多20个字
inline constexpr std::string_view notice_separator = "\xA3\xBB";  // ；

inline constexpr std::string_view open_record = "\xB4\xF2\xBF\xAA\xC6\xE5\xC6\xD7";  // 打开棋谱
inline constexpr std::string_view undo = "\xBB\xDA\xC6\xE5";                         // 悔棋
// 对局还没有结束，现在离开算认输。确定离开吗？
inline constexpr std::string_view leave_question =
    "\xB6\xD4\xBE\xD6\xBB\xB9\xC3\xBB\xD3\xD0\xBD\xE1\xCA\xF8\xA3\xAC\xCF\xD6\xD4\xDA\xC0\xEB\xBF"
    "\xAA\xCB\xE3\xC8\xCF\xCA\xE4\xA1\xA3\xC8\xB7\xB6\xA8\xC0\xEB\xBF\xAA\xC2\xF0\xA3\xBF";
inline constexpr std::string_view leave_caption = "\xC0\xEB\xBF\xAA\xB6\xD4\xBE\xD6";  // 离开对局
// 这不是五子棋棋谱： followed by the reason
inline constexpr std::string_view not_a_record =
    "\xD5\xE2\xB2\xBB\xCA\xC7\xCE\xE5\xD7\xD3\xC6\xE5\xC6\xE5\xC6\xD7\xA3\xBA";

// Why a file is not a record this window can show, after not_a_record.
inline constexpr std::string_view not_sgf =
    "\xB2\xBB\xCA\xC7\x20\x53\x47\x46\x20\xC6\xE5\xC6\xD7";  // 不是 SGF 棋谱
// F and 4 are hex digits, so after an escape they are written as escapes too; the 15 and the GM[4]
// in the lines below follow the same rule.
inline constexpr std::string_view not_ff4 =
    "\xB2\xBB\xCA\xC7\x20\x46\x46\x5B\x34\x5D\x20\xB8\xF1\xCA\xBD";  // 不是 FF[4] 格式
inline constexpr std::string_view not_gomoku =
    "\xB2\xBB\xCA\xC7\xCE\xE5\xD7\xD3\xC6\xE5\xA3\xA8\xD0\xE8\xD2\xAA\x20\x47\x4D\x5B\x34\x5D\xA3"
    "\xA9";  // 不是五子棋（需要 GM[4]）
inline constexpr std::string_view not_fifteen =
    "\xC6\xE5\xC5\xCC\xB2\xBB\xCA\xC7\x20\x31\x35\x20\xC2\xB7\xA3\xA8\xD0\xE8\xD2\xAA\x20\x53\x5A"
    "\x5B\x31\x35\x5D\xA3\xA9";  // 棋盘不是 15 路（需要 SZ[15]）
inline constexpr std::string_view bad_record_move =
    "\xD7\xC5\xB7\xA8\xB3\xAC\xB3\xF6\xC6\xE5\xC5\xCC\xA1\xA2\xC2\xE4\xD4\xDA\xD2\xD1\xD3\xD0\xC6"
    "\xE5\xD7\xD3\xC9\xCF\xBB\xF2\xCA\xC7\xB0\xDA\xD7\xD3";  // 着法超出棋盘、落在已有棋子上或是摆子
inline constexpr std::string_view record_too_large =
    "\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3";  // 文件太大

// The message boxes' buttons.
inline constexpr std::string_view ok = "\xC8\xB7\xB6\xA8";  // 确定
inline constexpr std::string_view yes = "\xCA\xC7";         // 是
inline constexpr std::string_view no = "\xB7\xF1";          // 否

// A nickname of blanks alone is no nickname; GBK's own blank counts too.
inline constexpr std::string_view ideographic_space = "\xA1\xA1";  // 　

inline constexpr std::string_view config_file = "SConfig.ini";
// The configuration file's name is ASCII, while this one is GBK bytes.
inline constexpr std::string_view background_file =
    "\xB1\xB3\xBE\xB0\x32\x2E\x70\x6E\x67";  // 背景2.png
// These name the section and keys of the configuration file; built_in's default_config writes
// [SCG] with IP and DK in the same form.
inline constexpr std::string_view config_section = "SCG";
inline constexpr std::string_view address_key = "IP";
inline constexpr std::string_view port_key = "DK";

}  // namespace client::text

// The status line: where the game stands, in short phrases.
namespace client::status {
inline constexpr std::string_view connecting =
    "\xD5\xFD\xD4\xDA\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7\xA1\xAD\xA1\xAD";  // 正在连接服务器……
// Session::resumed shows this, with the ready button enabled, when a held seat turns out to be
// gone.
inline constexpr std::string_view idle =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xEA\xC7\xB3\xC6\xA3\xAC\xC8\xBB\xBA\xF3\xB0\xB4\xD7\xBC\xB1"
    "\xB8";  // 请输入昵称，然后按准备
inline constexpr std::string_view waiting =
    "\xD2\xD1\xD7\xBC\xB1\xB8\xA3\xAC\xB5\xC8\xB4\xFD\xB6\xD4\xCA\xD6\xA1\xAD\xA1"
    "\xAD";                                                       // 已准备，等待对手……
// your_move, rival_move and computer_thinking each open with a full-width colon because they
// follow you_play and a colour, as in 你执 + 白色 + ：轮到你下.
inline constexpr std::string_view you_play = "\xC4\xE3\xD6\xB4";  // 你执 (+ colour)
inline constexpr std::string_view your_move =
    "\xA3\xBA\xC2\xD6\xB5\xBD\xC4\xE3\xCF\xC2";  // ：轮到你下
inline constexpr std::string_view rival_move =
    "\xA3\xBA\xB5\xC8\xB6\xD4\xCA\xD6\xCF\xC2";  // ：等对手下
inline constexpr std::string_view computer_thinking =
    "\xA3\xBA\xB5\xE7\xC4\xD4\xCB\xBC\xBF\xBC\xD6\xD0\xA1\xAD\xA1\xAD";  // ：电脑思考中……
inline constexpr std::string_view won = "\xC4\xE3\xD3\xAE\xC1\xCB\xA3\xA1";   // 你赢了！
inline constexpr std::string_view lost = "\xB6\xD4\xCA\xD6\xD3\xAE\xC1\xCB";  // 对手赢了
inline constexpr std::string_view draw = "\xC6\xBD\xBE\xD6";                  // 平局
inline constexpr std::string_view rival_left =
    "\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";  // 对手已离开
// A finished game's record could not be kept.
inline constexpr std::string_view record_disk_full =
    "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA\xA3\xAC\xD5\xE2\xD2\xBB\xBE\xD6\xB5\xC4\xC6\xE5\xC6"
    "\xD7\xCE\xB4\xC4\xDC\xB1\xA3\xB4\xE6";  // 磁盘已满，这一局的棋谱未能保存
inline constexpr std::string_view record_folder_unwritable =
    "\xC6\xE5\xC6\xD7\xCE\xC4\xBC\xFE\xBC\xD0\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xA3\xAC\xD5"
    "\xE2\xD2\xBB\xBE\xD6\xB5\xC4\xC6\xE5\xC6\xD7\xCE\xB4\xC4\xDC\xB1\xA3\xB4\xE6";  // 棋谱文件夹无法写入，这一局的棋谱未能保存
// This ends in a full-width colon, so a name follows it.
inline constexpr std::string_view rival_is = "\xB6\xD4\xCA\xD6\xA3\xBA";  // 对手：
}  // namespace client::status

namespace client::name {

// These are the widgets' names in the window; the trailing comments on Controls in seams.h use the
// same names, such as 按钮_准备 for set_ready_button.
inline constexpr std::string_view board_view = "\xB6\xAF\xBB\xAD\xBF\xF2\x31";  // 动画框1
inline constexpr std::string_view own_stone = "\xCD\xBC\xC6\xAC\xBF\xF2\x31";   // 图片框1
inline constexpr std::string_view nickname_label =
    "\xB1\xEA\xC7\xA9\x5F\xCE\xD2\xB5\xC4\xEA\xC7\xB3\xC6";  // 标签_我的昵称
inline constexpr std::string_view nickname_box =
    "\xB1\xE0\xBC\xAD\xBF\xF2\x5F\xCE\xD2\xB5\xC4\xEA\xC7\xB3\xC6";  // 编辑框_我的昵称
inline constexpr std::string_view status_label =
    "\xB1\xEA\xC7\xA9\x5F\xD7\xB4\xCC\xAC";  // 标签_状态
inline constexpr std::string_view ready_button =
    "\xB0\xB4\xC5\xA5\x5F\xD7\xBC\xB1\xB8";                             // 按钮_准备
// This names the connection, not a visible control: Connection in seams.h is this 客户1.
inline constexpr std::string_view connection = "\xBF\xCD\xBB\xA7\x31";  // 客户1
inline constexpr std::string_view move_list =
    "\xC1\xD0\xB1\xED\xBF\xF2\x5F\xD7\xC5\xB7\xA8";  // 列表框_着法
inline constexpr std::string_view sound_switch =
    "\xD1\xA1\xD4\xF1\xBF\xF2\x5F\xC9\xF9\xD2\xF4";  // 选择框_声音

inline constexpr std::string_view practice_button =
    "\xB0\xB4\xC5\xA5\x5F\xC8\xCB\xBB\xFA\xC1\xB7\xCF\xB0";  // 按钮_人机练习
inline constexpr std::string_view level_box =
    "\xD7\xE9\xBA\xCF\xBF\xF2\x5F\xC4\xD1\xB6\xC8";  // 组合框_难度
inline constexpr std::string_view colour_box =
    "\xD7\xE9\xBA\xCF\xBF\xF2\x5F\xD6\xB4\xD7\xD3";  // 组合框_执子

inline constexpr std::string_view nickname_notice =
    "\xB1\xEA\xC7\xA9\x5F\xEA\xC7\xB3\xC6\xCC\xE1\xCA\xBE";  // 标签_昵称提示
inline constexpr std::string_view open_record_button =
    "\xB0\xB4\xC5\xA5\x5F\xB4\xF2\xBF\xAA\xC6\xE5\xC6\xD7";  // 按钮_打开棋谱
// Controls::enable_practice_tools greys undo_button and hint_button.
inline constexpr std::string_view undo_button =
    "\xB0\xB4\xC5\xA5\x5F\xBB\xDA\xC6\xE5";  // 按钮_悔棋
inline constexpr std::string_view hint_button =
    "\xB0\xB4\xC5\xA5\x5F\xCC\xE1\xCA\xBE";  // 按钮_提示

}  // namespace client::name
