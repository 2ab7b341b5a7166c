/*
 * Builds a log entry's bytes. date_time_text writes the year, month and day, then the time units
 * up to the last non-zero one. label_of maps a category number to a padded label, falling back to
 * Other. format_entry joins the date-time text, the label and the message, then adds two CRLFs.
 * After an exit entry it also adds the 67-dash separator and two more CRLFs.
 */
#include <chronicle/entry.h>

#include <chronicle/date_units.h>
#include <chronicle/log_category.h>

#include <string>

namespace chronicle {
namespace {

using namespace units;

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view separator_line =
    "-------------------------------------------------------------------";
static_assert(separator_line.size() == 67);

// The number in decimal with no padding, then the unit's GBK text.
void append_number(std::string& out, int value, std::string_view unit) {
  out += std::to_string(value);
  out += unit;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so both are shifted before printing.
std::string date_time_text(const std::tm& time) {
  std::string text;
  append_number(text, time.tm_year + 1900, year);
  append_number(text, time.tm_mon + 1, month);
  append_number(text, time.tm_mday, day);
  // A non-zero second forces the hour and minute out even when they are zero, so hour 0, minute 0,
  // second 5 prints all three units. A time of exactly 0:00:00 prints the date alone.
  if (time.tm_sec != 0) {
    append_number(text, time.tm_hour, hour);
    append_number(text, time.tm_min, minute);
    append_number(text, time.tm_sec, second);
  } else if (time.tm_min != 0) {
    append_number(text, time.tm_hour, hour);
    append_number(text, time.tm_min, minute);
  } else if (time.tm_hour != 0) {
    append_number(text, time.tm_hour, hour);
  }
  return text;
}

std::string_view label_of(int category) {
  // Any int, including one that names no enumerator, is cast; values outside the listed cases and
  // the other category both fall through to the Other label.
  switch (static_cast<LogCategory>(category)) {
    case LogCategory::connection_in:
      return "    ConIn    ";
    case LogCategory::connection_out:
      return "    ConOut    ";
    case LogCategory::opponents:
      return "    Me&Opponent    ";
    case LogCategory::play:
      return "    Play Chess    ";
    case LogCategory::game_over:
      return "    Game over    ";
    case LogCategory::exit:
      return "    Exit    ";
    case LogCategory::other:
      break;
  }
  return "    Other    ";
}

std::string format_entry(std::string_view text, int category, const std::tm& time) {
  std::string entry = date_time_text(time);
  entry += label_of(category);
  entry += text;
  entry += line_end;
  entry += line_end;
  // The separator follows only exit entries, after their two line ends.
  if (static_cast<LogCategory>(category) == LogCategory::exit) {
    entry += separator_line;
    entry += line_end;
    entry += line_end;
  }
  return entry;
}

}  // namespace chronicle
