/*
 * Tests the text helpers with gtest. bytes_to_text must cut at a zero byte. split_text must cut at
 * separators but skip a byte that is the second half of a double-byte character. text_to_int must
 * read a leading signed number, including double-byte digits, blanks and minus. int_to_text must
 * write plain decimal. The split and integer cases are parameterised tables whose `name` fields
 * become the test names.
 */
#include <protocol/text.h>

#include <gtest/gtest.h>

#include <climits>

using protocol::bytes_to_text;
using protocol::int_to_text;
using protocol::split_text;
using protocol::text_to_int;
using namespace std::string_literals;

TEST(BytesToText, StopsAtTheFirstZeroByte) {
  // The `s` suffix builds a std::string that keeps the embedded zero; a plain literal would
  // already end there, and the case would test nothing.
  EXPECT_EQ(bytes_to_text("NC:a\0:OK"s), "NC:a");
  EXPECT_EQ(bytes_to_text("\0XQ:1:2"s), "");
  EXPECT_EQ(bytes_to_text("abc"), "abc");
  EXPECT_EQ(bytes_to_text(""), "");
}

// One split_text case: `pieces` is the exact expected result, in order, compared as a whole
// vector.
struct SplitCase {
  const char* name;
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
};

// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, GivesThePiecesBetweenSeparators) {
  EXPECT_EQ(split_text(GetParam().text, GetParam().separator), GetParam().pieces);
}

// Together these fix the rules: empty leading and middle pieces are kept, a trailing separator
// adds no empty piece, empty text gives no pieces, and an empty separator returns the text as one
// piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    testing::Values(SplitCase{"TwoPieces", "a:b", ":", {"a", "b"}},
                    SplitCase{"EmptyFirstPiece", ":a", ":", {"", "a"}},
                    SplitCase{"EmptyMiddlePiece", "a::b", ":", {"a", "", "b"}},
                    SplitCase{"NoEmptyLastPiece", "a:", ":", {"a"}},
                    SplitCase{"SeparatorAlone", ":", ":", {""}},
                    SplitCase{"TwoSeparators", "::", ":", {"", ""}},
                    SplitCase{"EmptyTextHasNoPieces", "", ":", {}},
                    SplitCase{"EmptySeparatorKeepsTheText", "abc", "", {"abc"}},
                    SplitCase{"VerbWithTrailingSeparator", "DSLK:", ":", {"DSLK"}},
                    // 0xBA 0x3A is one double-byte character: its second byte is not a separator.
                    SplitCase{
                        "SecondByteOfACharacterIsNoSeparator", "x\xBA:y:z", ":", {"x\xBA:y", "z"}},
                    // A lead byte at the very end stops the scan; the rest stays one piece.
                    SplitCase{"LeadByteAtTheEnd", "a:\xB0", ":", {"a", "\xB0"}},
                    SplitCase{"JudgementText",
                              "\xD5\xE6%#\xB0\xD7\xC9\xAB",
                              "%#",
                              {"\xD5\xE6", "\xB0\xD7\xC9\xAB"}},  // 真%#白色
                    SplitCase{"TwoByteSeparatorAlone", "%#", "%#", {""}},
                    SplitCase{"HalfATwoByteSeparator", "a%", "%#", {"a%"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct IntCase {
  const char* name;
  std::string text;
  std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* out) { *out << c.name; }

class TextToInt : public testing::TestWithParam<IntCase> {};

TEST_P(TextToInt, ReadsTheLeadingNumber) {
  EXPECT_EQ(text_to_int(GetParam().text), GetParam().value);
}

// Numbers too large for int32 wrap modulo 2^32 rather than saturating. 2147483648 is 2^31, which
// as int32 reads as INT32_MIN. 99999999999 − 23×4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToInt,
    testing::Values(
        IntCase{"DigitsThenLetters", "123abc", 123}, IntCase{"BlanksAndMinus", "  -7", -7},
        IntCase{"EmptyText", "", 0}, IntCase{"NoDigits", "abc", 0}, IntCase{"Plus", "+42", 42},
        IntCase{"SignAlone", "-", 0}, IntCase{"EveryAsciiBlank", "\t\n\v\f\r 5", 5},
        IntCase{"StopsAtABlank", "1 2", 1},
        IntCase{"FullWidthDigits", "\xA3\xB1\xA3\xB2", 12},                            // １２
        IntCase{"FullWidthMove", "\xA3\xB1\xA3\xB6\xA3\xB3", 163},                     // １６３
        IntCase{"IdeographicSpaceAndFullWidthMinus", "\xA1\xA1\xA3\xAD\xA3\xB8", -8},  // 　－８
        IntCase{"FullWidthPortThenLetter", "\xA3\xB8\xA3\xB0\xA3\xB0\xA3\xB0x", 8000},  // ８０００x
        IntCase{"DigitsThenVerb", "241DSXQ", 241}, IntCase{"DigitsThenOneLetter", "12a", 12},
        IntCase{"Largest", "2147483647", INT32_MAX}, IntCase{"Smallest", "-2147483648", INT32_MIN},
        IntCase{"OnePastTheLargestWraps", "2147483648", INT32_MIN},
        IntCase{"TwoToThe32WrapsToZero", "4294967296", 0},
        IntCase{"TwoToThe32PlusOneWrapsToOne", "4294967297", 1},
        IntCase{"ElevenDigitsWrap", "99999999999", 1215752191},
        IntCase{"ChineseCharacterIsNoBlank",
                "\xB0\xD7"
                "5",
                0}),  // 白5
    [](const testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

TEST(IntToText, WritesPlainDecimal) {
  EXPECT_EQ(int_to_text(0), "0");
  EXPECT_EQ(int_to_text(163), "163");
  EXPECT_EQ(int_to_text(-25), "-25");
  // The magnitude of INT32_MIN does not fit in int32, so this case checks that the smallest value
  // is still written in full.
  EXPECT_EQ(int_to_text(INT32_MIN), "-2147483648");
}
