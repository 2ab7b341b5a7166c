/*
 * Reads a gomoku record in SGF into its moves, the two players' names and the result. A small
 * recursive parser collects the main line of the first game tree as nodes of properties. read_sgf
 * then checks that the root names format 4 or none, game 4 and a 15 by 15 board. It notes whether
 * the charset is of the GBK family and takes each B or W property as a move. Setup stones and
 * malformed or repeated points are refused, and each refusal carries a reason text with no record.
 */
#include <client/sgf_reader.h>
#include <client/texts.h>

#include <protocol/gbk_literals.h>

#include <array>
#include <cctype>

namespace client {

namespace {

constexpr int board_size = 15;
// Variations nested deeper than this are taken for a damaged file, not walked.
constexpr int max_depth = 100;

struct Property {
  std::string name;
  std::vector<std::string> values;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The main line's nodes of the first game tree, or nothing for text that is not SGF.
  std::optional<std::vector<std::vector<Property>>> main_line() {
    skip_blanks();
    if (!take('(')) return std::nullopt;
    std::vector<std::vector<Property>> nodes;
    if (!tree(nodes, true, 0)) return std::nullopt;
    return nodes;
  }

 private:
  // After "(": a sequence of nodes, then the variations, then ")". Only the first variation of
  // the main line adds its nodes.
  bool tree(std::vector<std::vector<Property>>& nodes, bool main, int depth) {
    // Depth counts nested parentheses, and past max_depth the whole read fails instead of going
    // deeper.
    if (depth > max_depth) return false;
    skip_blanks();
    if (!at(';')) return false;  // a tree holds at least one node
    while (take(';')) {
      std::vector<Property> node;
      if (!properties(node)) return false;
      if (main) nodes.push_back(std::move(node));
      skip_blanks();
    }
    bool first = true;
    while (take('(')) {
      // Only the first child of a main tree stays main: for (;a(;b)(;c)), nodes a and b are kept,
      // while c is parsed but dropped.
      if (!tree(nodes, main && first, depth + 1)) return false;
      first = false;
      skip_blanks();
    }
    // A missing ')' fails the read, and any text after the first tree is never looked at.
    return take(')');
  }

  bool properties(std::vector<Property>& node) {
    for (;;) {
      skip_blanks();
      // A node ends at the first character that is not a letter, such as ';', '(' or ')'.
      if (pos_ >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[pos_])))
        return true;
      Property property;
      // Old files mix lower-case letters into names; only the capitals name the property.
      while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
        // For example, "AddBlack" is read as AB.
        if (std::isupper(static_cast<unsigned char>(text_[pos_]))) property.name += text_[pos_];
        ++pos_;
      }
      skip_blanks();
      // A name must be followed by at least one bracketed value.
      if (!at('[')) return false;
      while (take('[')) {
        std::string value;
        if (!value_until_bracket(value)) return false;
        property.values.push_back(std::move(value));
        skip_blanks();
      }
      node.push_back(std::move(property));
    }
  }

  bool value_until_bracket(std::string& value) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == ']') return true;
      // A backslash keeps the next character as it is, so "\]" puts a bracket into the value; a
      // backslash at the very end fails.
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        const char escaped = text_[pos_++];
        if (escaped == '\n' || escaped == '\r') continue;  // a soft line break
        value += escaped;
      } else {
        value += c;
      }
    }
    // Text that runs out before ']' leaves the value unclosed.
    return false;
  }

  void skip_blanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool take(char c) {
    if (!at(c)) return false;
    ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

const std::string* value_of(const std::vector<Property>& node, std::string_view name) {
  for (const Property& property : node)
    if (property.name == name && !property.values.empty()) return &property.values.front();
  return nullptr;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

SgfReading refused(std::string_view reason) { return {std::nullopt, reason}; }

// A point as two letters a..o, column then row from the top left.
std::optional<std::pair<int, int>> point_of(const std::string& value) {
  if (value.size() != 2) return std::nullopt;
  // For example, "dh" gives column 4 and row 8; capitals and letters after 'o' fall outside 1..15.
  const int column = value[0] - 'a' + 1, row = value[1] - 'a' + 1;
  if (column < 1 || column > board_size || row < 1 || row > board_size) return std::nullopt;
  return std::pair{column, row};
}

}  // namespace

SgfReading read_sgf(std::string_view text) {
  if (text.size() > max_sgf_bytes) return refused(text::record_too_large);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Parser parser(text);
  const auto nodes = parser.main_line();
  if (!nodes || nodes->empty()) return refused(text::not_sgf);

  const std::vector<Property>& root = nodes->front();
  const std::string* ff = value_of(root, "FF");
  // A missing FF is accepted, but GM and SZ must be present.
  if (ff && *ff != "4") return refused(text::not_ff4);
  const std::string* gm = value_of(root, "GM");
  if (!gm || *gm != "4") return refused(text::not_gomoku);
  const std::string* sz = value_of(root, "SZ");
  if (!sz || (*sz != "15" && *sz != "15:15")) return refused(text::not_fifteen);

  SgfRecord record;
  if (const std::string* ca = value_of(root, "CA")) {
    const std::string charset = upper(*ca);
    // Names are compared in capitals, so "gbk" matches; any other CA leaves gbk as the record
    // starts it.
    record.gbk = charset == "GBK" || charset == "GB2312" || charset == "GB18030";
  }
  if (const std::string* pb = value_of(root, "PB")) record.black = *pb;
  if (const std::string* pw = value_of(root, "PW")) record.white = *pw;
  if (const std::string* re = value_of(root, "RE")) record.result = *re;

  // Indexed from 1 to match point_of, so row and column 0 stay unused.
  std::array<std::array<bool, board_size + 1>, board_size + 1> taken{};
  for (const std::vector<Property>& node : *nodes) {
    for (const Property& property : node) {
      if (property.name == "AB" || property.name == "AW" || property.name == "AE")
        return refused(text::bad_record_move);
      if (property.name != "B" && property.name != "W") continue;
      // front() always has a value here, because properties requires a '[' after every name.
      const auto point = point_of(property.values.front());
      // An empty value, a list of points or a second stone on a taken point refuses the whole
      // record.
      if (!point || property.values.size() != 1 || taken[point->first][point->second])
        return refused(text::bad_record_move);
      taken[point->first][point->second] = true;
      record.moves.push_back(
          {std::string(property.name == "B" ? protocol::gbk::black : protocol::gbk::white),
           point->first, point->second});
    }
  }
  return {std::move(record), {}};
}

}  // namespace client
