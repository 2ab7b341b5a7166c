#pragma once
// What the server says to a player of the six messages, byte for byte (GBK), for tests that
// compare what a raw player receives.
#include <string>

namespace test_support::server_messages {

inline const std::string st_white = "ST:\xB0\xD7\xC9\xAB:\xD5\xE6";  // ST:白色:真
inline const std::string st_black = "ST:\xBA\xDA\xC9\xAB:\xBC\xD9";  // ST:黑色:假
inline const std::string rival_left =
    "DSLK:\xB6\xD4\xCA\xD6\xD2\xD1\xC0\xEB\xBF\xAA";  // DSLK:对手已离开

}  // namespace test_support::server_messages
