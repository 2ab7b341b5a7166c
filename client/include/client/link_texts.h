#pragma once
// The texts of the connect panel and of a connection that failed or broke, as GBK bytes.
#include <string_view>

namespace client::text {
inline constexpr std::string_view connect = "\xC1\xAC\xBD\xD3";                    // 连接
inline constexpr std::string_view reconnect = "\xD6\xD8\xD0\xC2\xC1\xAC\xBD\xD3";  // 重新连接
inline constexpr std::string_view connected = "\xD2\xD1\xC1\xAC\xBD\xD3";          // 已连接
// 与服务器断开连接，棋盘和着法已保留。按“重新连接”可再次连接。
inline constexpr std::string_view connection_lost =
    "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xB6\xCF\xBF\xAA\xC1\xAC\xBD\xD3\xA3\xAC\xC6\xE5\xC5\xCC\xBA"
    "\xCD\xD7\xC5\xB7\xA8\xD2\xD1\xB1\xA3\xC1\xF4\xA1\xA3\xB0\xB4\xA1\xB0\xD6\xD8\xD0\xC2\xC1\xAC"
    "\xBD\xD3\xA1\xB1\xBF\xC9\xD4\xD9\xB4\xCE\xC1\xAC\xBD\xD3\xA1\xA3";
}  // namespace client::text

namespace client::status {
inline constexpr std::string_view not_connected = "\xCE\xB4\xC1\xAC\xBD\xD3\xA3\xBA";  // 未连接：
inline constexpr std::string_view connection_lost =
    "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xC1\xAC\xBD\xD3\xD2\xD1\xB6\xCF\xBF\xAA";  // 与服务器的连接已断开
inline constexpr std::string_view bad_address =
    "\xB5\xD8\xD6\xB7\xB8\xF1\xCA\xBD\xB2\xBB\xB6\xD4";  // 地址格式不对
inline constexpr std::string_view refused =
    "\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8";  // 连接被拒绝
inline constexpr std::string_view no_answer =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xDE\xD3\xA6\xB4\xF0\xA3\xA8\xB3\xAC\xCA\xB1\xA3\xA9";  // 服务器无应答（超时）
inline constexpr std::string_view unknown_host =
    "\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xD6\xF7\xBB\xFA";  // 找不到该主机
inline constexpr std::string_view unreachable =
    "\xCD\xF8\xC2\xE7\xB2\xBB\xBF\xC9\xB4\xEF";                                 // 网络不可达
inline constexpr std::string_view failed = "\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC";  // 连接失败
// After the reason, while a held seat is gone back to by itself.
inline constexpr std::string_view going_back =
    "\xA3\xAC\xC9\xD4\xBA\xF3\xD7\xD4\xB6\xAF\xD6\xD8\xC1\xAC";  // ，稍后自动重连
}  // namespace client::status

namespace client::name {
inline constexpr std::string_view server_box =
    "\xD7\xE9\xBA\xCF\xBF\xF2\x5F\xB7\xFE\xCE\xF1\xC6\xF7";  // 组合框_服务器
inline constexpr std::string_view connect_button =
    "\xB0\xB4\xC5\xA5\x5F\xC1\xAC\xBD\xD3";  // 按钮_连接
}  // namespace client::name
