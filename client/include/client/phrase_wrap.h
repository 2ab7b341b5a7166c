#pragma once
// Chinese text may break between any two characters; a status line should break only between
// phrases. A word joiner (U+2060) between the characters of a phrase leaves the breaks after
// punctuation and spaces alone.
#include <string>
#include <string_view>

namespace client {

// UTF-8 in and out.
std::string keep_phrases_whole(std::string_view utf8);

}  // namespace client
