#pragma once
// What a nickname may hold: only what reaches the server as typed. A colon would split the ready
// message (the server then reads part of the name as the ready mark and never pairs the player),
// a character GBK has no code for would go out as "?", a zero would end the text, and a very
// long name might not arrive in one piece. The nickname box keeps these out as they are typed.
#include <cstddef>
#include <string>
#include <string_view>

namespace client {

inline constexpr std::size_t max_nickname_characters = 20;

struct NicknameFilter {
  std::string kept;       // UTF-8: the text as typed, without what cannot travel
  bool colon = false;     // a ":" was left out
  std::string lacking;    // UTF-8: the characters GBK cannot hold that were left out, each once
  bool too_long = false;  // characters past max_nickname_characters were left out
  bool changed() const { return colon || !lacking.empty() || too_long; }
};

// The typed text (UTF-8) as the box keeps it.
NicknameFilter filter_nickname(std::string_view utf8);

// UTF-8: why the box left characters out, for the line under it; empty when it left none out.
std::string nickname_notice(const NicknameFilter& filter);

}  // namespace client
