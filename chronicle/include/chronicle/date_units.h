#pragma once
// The units of an entry's date and time, in GBK.
#include <string_view>

namespace chronicle::units {

inline constexpr std::string_view year = "\xC4\xEA";    // 年
inline constexpr std::string_view month = "\xD4\xC2";   // 月
inline constexpr std::string_view day = "\xC8\xD5";     // 日
inline constexpr std::string_view hour = "\xCA\xB1";    // 时
inline constexpr std::string_view minute = "\xB7\xD6";  // 分
inline constexpr std::string_view second = "\xC3\xEB";  // 秒

}  // namespace chronicle::units
