#include <engine/patterns.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

constexpr int centre = line_reach;
constexpr int width = 2 * line_reach + 1;

// The run of own stones through `at`; an own stone must lie there.
int run_through(const Line& line, int at) {
  int run = 1;
  for (int i = at - 1; i >= 0 && line[i] == Cell::own; --i) ++run;
  for (int i = at + 1; i < width && line[i] == Cell::own; ++i) ++run;
  return run;
}

// Empty points that make exactly five together with the centre stone, which must be placed.
// The centre's run must span no more than [1, 9] for its five to be judged exactly here.
int five_points(Line& line) {
  int count = 0;
  for (int e = 1; e < width - 1; ++e) {
    if (line[e] != Cell::empty) continue;
    line[e] = Cell::own;
    // The centre and e lie in one run exactly when every point between them is own.
    bool joined = true;
    for (int i = std::min(e, centre) + 1; i < std::max(e, centre); ++i)
      joined = joined && line[i] == Cell::own;
    if (joined && run_through(line, centre) == 5) ++count;
    line[e] = Cell::empty;
  }
  return count;
}

// `line` with the centre stone placed; memo by key (0xFF: not yet known).
Shape classify(Line& line, std::vector<std::uint8_t>& memo) {
  const int key = key_of(line);
  if (memo[key] != 0xFF) return Shape(memo[key]);
  Shape shape = Shape::none;
  const int run = run_through(line, centre);
  if (run == 5) {
    shape = Shape::five;
  } else if (run > 5) {
    shape = Shape::overline;
  } else if (const int fives = five_points(line); fives > 0) {
    shape = fives >= 2 ? Shape::open_four : Shape::four;
  } else {
    // One stone more in this line: the best it can make names what this stone makes now.
    for (int e = 1; e < width - 1; ++e) {
      if (line[e] != Cell::empty) continue;
      line[e] = Cell::own;
      const Shape next = classify(line, memo);
      line[e] = Cell::empty;
      Shape made = Shape::none;
      if (next == Shape::open_four)
        made = Shape::open_three;
      else if (next == Shape::four)
        made = Shape::three;
      else if (next == Shape::open_three)
        made = Shape::open_two;
      else if (next == Shape::three)
        made = Shape::two;
      if (made > shape) shape = made;
    }
  }
  memo[key] = std::uint8_t(shape);
  return shape;
}

std::vector<std::uint8_t> build_table() {
  std::vector<std::uint8_t> memo(line_keys, 0xFF);
  std::vector<std::uint8_t> table(line_keys);
  for (int key = 0; key < line_keys; ++key) {
    Line line{};
    int rest = key;
    for (int i = 0; i < width; ++i) {
      if (i == centre) continue;
      line[i] = Cell(rest % 3);
      rest /= 3;
    }
    line[centre] = Cell::own;
    table[key] = std::uint8_t(classify(line, memo));
  }
  return table;
}

}  // namespace

int key_of(const Line& line) {
  int key = 0, weight = 1;
  for (int i = 0; i < width; ++i) {
    if (i == centre) continue;
    key += int(line[i]) * weight;
    weight *= 3;
  }
  return key;
}

Shape shape_of(const Line& line) {
  Line placed = line;
  placed[centre] = Cell::own;
  std::vector<std::uint8_t> memo(line_keys, 0xFF);
  return classify(placed, memo);
}

const std::uint8_t* shape_table() {
  static const std::vector<std::uint8_t> table = build_table();
  return table.data();
}

Shape shape_of_key(int key) { return Shape(shape_table()[key]); }

Line line_from_text(std::string_view text) {
  const auto mark = text.find('_');
  Line line;
  line.fill(Cell::blocked);
  for (int i = 0; i < int(text.size()); ++i) {
    const int at = centre + i - int(mark);
    if (at < 0 || at >= width || at == centre) continue;
    line[at] = text[i] == 'x' ? Cell::own : text[i] == '.' ? Cell::empty : Cell::blocked;
  }
  line[centre] = Cell::empty;
  return line;
}

}  // namespace engine
