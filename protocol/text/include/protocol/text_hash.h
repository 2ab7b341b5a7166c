#pragma once
// Hashes texts by their bytes, so that a map keyed by std::string can be searched with a
// string_view without building a string for every lookup.
#include <cstddef>
#include <functional>
#include <string_view>

namespace protocol {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

}  // namespace protocol
