#pragma once
// The server's own fixed texts, in GBK.
#include <string_view>

namespace server::texts {

inline constexpr std::string_view received =
    "\xCA\xD5\xB5\xBD\xB5\xC4\xCA\xFD\xBE\xDD\xA3\xBA";                    // 收到的数据：
inline constexpr std::string_view position = " \xCE\xBB\xD6\xC3\xA3\xBA";  // " 位置："
inline constexpr std::string_view port_changed =
    "\xB8\xC4\xB1\xE4\xB6\xCB\xBF\xDA\xA3\xBA";  // 改变端口：
inline constexpr std::string_view online_count =
    "\xB5\xB1\xC7\xB0\xD4\xDA\xCF\xDF\xC8\xCB\xCA\xFD\xA3\xBA";  // 当前在线人数：
inline constexpr std::string_view persons = " \xC8\xCB";         // " 人"
inline constexpr std::string_view versus = "   VS   ";
// Closes a log entry cut short: "……（全长 " n " 字节）".
inline constexpr std::string_view cut_note_before = "\xA1\xAD\xA1\xAD\xA3\xA8\xC8\xAB\xB3\xA4 ";
inline constexpr std::string_view cut_note_after = " \xD7\xD6\xBD\xDA\xA3\xA9";
// client_id + move_overdue: the player held the move past the limit and its connection was ended.
inline constexpr std::string_view move_overdue =
    " \xD7\xDF\xC6\xE5\xB3\xAC\xCA\xB1\xA3\xAC\xB7\xFE\xCE\xF1\xC6\xF7\xB6\xCF\xBF\xAA"
    "\xC6\xE4\xC1\xAC\xBD\xD3";  // " 走棋超时，服务器断开其连接"
// client_id + " 略去 " n " 条记录（共 " m " 字节）": entries over the connection's log allowance.
inline constexpr std::string_view left_out_before = " \xC2\xD4\xC8\xA5 ";
inline constexpr std::string_view left_out_middle = " \xCC\xF5\xBC\xC7\xC2\xBC\xA3\xA8\xB9\xB2 ";
inline constexpr std::string_view left_out_after = " \xD7\xD6\xBD\xDA\xA3\xA9";

// The message of a missing log library: missing_library + the library's file + missing_function
// + the function's name + program_ends.
inline constexpr std::string_view missing_library =
    "\xD5\xD2\xB2\xBB\xB5\xBD\xC8\xD5\xD6\xBE\xBF\xE2 ";  // "找不到日志库 "
inline constexpr std::string_view missing_function =
    " \xBB\xF2\xC6\xE4\xD6\xD0\xB5\xC4\xBA\xAF\xCA\xFD ";  // " 或其中的函数 "
inline constexpr std::string_view program_ends =
    "\xA3\xAC\xB3\xCC\xD0\xF2\xBD\xAB\xCD\xCB\xB3\xF6\xA1\xA3";        // ，程序将退出。
inline constexpr std::string_view error_caption = "\xB4\xED\xCE\xF3";  // 错误

// The window.
inline constexpr std::string_view window_title =
    "\xCE\xE5\xD7\xD3\xC6\xE5 \xB7\xFE\xCE\xF1\xC6\xF7";  // 五子棋 服务器
inline constexpr std::string_view port_caption = "\xB6\xCB\xBF\xDA\xBA\xC5\xA3\xBA";  // 端口号：
inline constexpr std::string_view change_caption = "\xD0\xDE\xB8\xC4";                // 修改
// The connection table's column titles.
inline constexpr std::string_view column_titles[] = {
    "\xBF\xCD\xBB\xA7IP",  // 客户IP
    "\xD7\xB4\xCC\xAC",    // 状态
    "\xEA\xC7\xB3\xC6",    // 昵称
    "\xB6\xD4\xCA\xD6IP",  // 对手IP
};

}  // namespace server::texts
