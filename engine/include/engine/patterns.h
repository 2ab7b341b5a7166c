#pragma once
// What one stone makes in one line, under the exact-five rule. A line is seen from an empty point:
// five points on either side, each empty, one's own stone or blocked (a rival stone or the edge).
#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

enum class Shape : std::uint8_t {
  none,
  overline,    // the stone makes six or more: no win, and nothing else either
  two,         // one more stone here makes a three
  open_two,    // one more stone here makes an open three
  three,       // one more stone here makes a four
  open_three,  // one more stone here makes an open four
  four,        // one point left that makes exactly five
  open_four,   // two or more such points: the rival can block only one
  five,        // exactly five
};

enum class Cell : std::uint8_t { empty, own, blocked };

inline constexpr int line_reach = 5;                // points looked at on each side
inline constexpr int line_keys = 59049;             // 3^(2 * line_reach)
using Line = std::array<Cell, 2 * line_reach + 1>;  // the centre, index 5, is the point itself

// The shape a stone on the (empty) centre of `line` makes.
Shape shape_of(const Line& line);

// The same through the precomputed table, by the base-3 key of the ten points around the centre:
// digit i (weight 3^i) is the point at offset i - 5 for i < 5 and i - 4 otherwise.
Shape shape_of_key(int key);
int key_of(const Line& line);
// The table itself, `line_keys` shapes as bytes, built on first use.
const std::uint8_t* shape_table();

// A line from text: '.' empty, 'x' own, 'o' blocked, '_' the centre; padded with blocked points
// when shorter than 5 on a side (like the edge of the board). For tests and tables.
Line line_from_text(std::string_view text);

}  // namespace engine
