/*
 * Loads and saves PlayerSettings in a SettingsStore under fixed keys. On reading, each stored
 * value replaces the default only when it parses, so a damaged entry leaves the default in place.
 * Nicknames pass through filter_nickname in both directions. Level and colour are kept as names
 * and mapped to their array indices.
 */
#include <client/nickname_rules.h>
#include <client/player_settings.h>

#include <array>
#include <charconv>

namespace client {

namespace {

// The group is this window's own; other parts of the program keep their own groups in the store.
constexpr std::string_view nickname_key = "player/nickname";
constexpr std::string_view sound_key = "player/sound";
constexpr std::string_view level_key = "practice/level";
constexpr std::string_view colour_key = "practice/colour";
constexpr std::string_view width_key = "window/width";
constexpr std::string_view height_key = "window/height";

// Names rather than indices: a file a person edits stays readable.
constexpr std::array<std::string_view, 3> level_names{"easy", "medium", "hard"};
constexpr std::array<std::string_view, 3> colour_names{"white", "black", "in_turn"};

// The largest window remembered; a larger value is taken for a damaged one.
constexpr int max_side = 16384;

// Exact, case-sensitive match; an unknown name gives nullopt, so the caller keeps its current
// value.
template <std::size_t N>
std::optional<int> index_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<int> side_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be digits, so "12px" or " 12" is refused.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  // Accepts only 1 to 16384; for example, 0 or 20000 counts as no size.
  if (value <= 0 || value > max_side) return std::nullopt;
  return value;
}

}  // namespace

PlayerSettings read_player_settings(const SettingsStore& store) {
  PlayerSettings settings;
  if (const auto nickname = store.read(nickname_key))
    settings.nickname = filter_nickname(*nickname).kept;
  if (const auto sound = store.read(sound_key)) {
    // Any text other than exactly "true" or "false" keeps the default.
    if (*sound == "true") settings.sound = true;
    if (*sound == "false") settings.sound = false;
  }
  if (const auto level = store.read(level_key))
    settings.level = index_of(level_names, *level).value_or(settings.level);
  if (const auto colour = store.read(colour_key))
    settings.colour = index_of(colour_names, *colour).value_or(settings.colour);
  const auto width = side_of(store.read(width_key));
  const auto height = side_of(store.read(height_key));
  // A size is remembered whole or not at all.
  if (width && height) {
    settings.width = *width;
    settings.height = *height;
  }
  return settings;
}

void write_player_settings(SettingsStore& store, const PlayerSettings& settings) {
  store.write(nickname_key, filter_nickname(settings.nickname).kept);
  store.write(sound_key, settings.sound ? "true" : "false");
  // An index outside 0 to 2 writes nothing, so the name already stored stays.
  if (settings.level >= 0 && settings.level < 3)
    store.write(level_key, level_names[settings.level]);
  if (settings.colour >= 0 && settings.colour < 3)
    store.write(colour_key, colour_names[settings.colour]);
  // Both sides are written or neither, which matches the rule applied when reading.
  if (settings.width > 0 && settings.height > 0) {
    store.write(width_key, std::to_string(settings.width));
    store.write(height_key, std::to_string(settings.height));
  }
}

}  // namespace client
