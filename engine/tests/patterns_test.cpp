#include <engine/patterns.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Shape;

struct ShapeCase {
  const char* line;  // '_' is where the stone goes; 'x' own, 'o' rival, '.' empty; edges block
  Shape expected;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, StoneOnTheMarkMakesTheNamedShape) {
  const auto& c = GetParam();
  const auto line = engine::line_from_text(c.line);
  EXPECT_EQ(engine::shape_of(line), c.expected) << c.line;
  EXPECT_EQ(engine::shape_of_key(engine::key_of(line)), c.expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    ExactFive, Shapes,
    ::testing::Values(
        ShapeCase{".....xxxx_.....", Shape::five}, ShapeCase{"....xx_xx.", Shape::five},
        ShapeCase{"o_xxxxo", Shape::five},
        // Six or more is no five, however it is reached.
        ShapeCase{"....xxxxx_.....", Shape::overline}, ShapeCase{"...xxx_xx....", Shape::overline},
        ShapeCase{"xxxx_xxxx", Shape::overline},
        // A four whose only completion makes six is no four.
        ShapeCase{"oxxx_.x", Shape::none}, ShapeCase{"ox_xx.xo", Shape::none},
        // A four with one completion left, and with two.
        ShapeCase{"oxxx_.o", Shape::four}, ShapeCase{"..x.x_x...", Shape::four},
        ShapeCase{"....xx_x.x..", Shape::four}, ShapeCase{"....xxx_.....", Shape::open_four},
        ShapeCase{".x.x_x.x.", Shape::open_four},
        // The far side of an open four must not be one's own stone: then it is a plain four.
        ShapeCase{"x.xxx_...", Shape::four},
        // Threes: open when the next stone makes an open four.
        ShapeCase{"....xx_.....", Shape::open_three}, ShapeCase{"....x.x_.....", Shape::open_three},
        ShapeCase{"oxx_..", Shape::three}, ShapeCase{"o.xx_.o", Shape::three},
        ShapeCase{"x.xx_....", Shape::four},
        // Room for less than five makes nothing at all.
        ShapeCase{"o.xx_o", Shape::none}, ShapeCase{"o_xxxo", Shape::none},
        // Twos.
        ShapeCase{".....x_.....", Shape::open_two}, ShapeCase{"....x._.....", Shape::open_two},
        ShapeCase{"ox_...", Shape::two}, ShapeCase{"....._.....", Shape::none}));

}  // namespace
