/*
 * Checks that player settings written to an in-memory store read back equal, that an empty store
 * gives the default settings, that each unusable stored value falls back to its own default, and
 * that a stored nickname is filtered on reading.
 */
#include <client/player_settings.h>

#include <test_support/client_fakes.h>

#include <gtest/gtest.h>

namespace client {
namespace {

TEST(PlayerSettings, WhatIsWrittenIsReadBack) {
  test_support::MemorySettings store;
  const PlayerSettings settings{"张三", false, 0, 2, 1200, 900};
  write_player_settings(store, settings);
  EXPECT_EQ(read_player_settings(store), settings);
  // The level and the colour choice are stored as words, not numbers.
  EXPECT_EQ(store.values.at("practice/level"), "easy");
  EXPECT_EQ(store.values.at("practice/colour"), "in_turn");
}

TEST(PlayerSettings, NothingStoredGivesTheDefaults) {
  const test_support::MemorySettings store;
  EXPECT_EQ(read_player_settings(store), PlayerSettings{});
}

TEST(PlayerSettings, AValueThatCannotBeUsedKeepsItsDefault) {
  struct Case {
    std::string key, value;
  };
  const Case cases[] = {
      {"player/sound", "maybe"}, {"practice/level", "3"}, {"practice/level", "HARD"},
      {"practice/colour", ""},   {"window/width", "-5"},  {"window/width", "12abc"},
      {"window/width", "1e9"},   {"window/width", "0"},   {"window/width", "99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.value);
    test_support::MemorySettings store;
    // A valid width and height come first, so a bad width shows that both sizes fall back
    // together.
    store.values = {{"window/width", "1000"}, {"window/height", "800"}};
    store.values[c.key] = c.value;
    const PlayerSettings read = read_player_settings(store);
    // These are the defaults, expected whatever single key is spoiled.
    EXPECT_TRUE(read.sound);
    EXPECT_EQ(read.level, 1);
    EXPECT_EQ(read.colour, 0);
    if (c.key == "window/width") {
      EXPECT_EQ(read.width, 0);  // a size is taken whole or not at all
      EXPECT_EQ(read.height, 0);
    }
  }
}

TEST(PlayerSettings, ANicknameEditedByHandIsKeptToWhatCanTravel) {
  test_support::MemorySettings store;
  // Reading applies the nickname filter: the half-width colon and the emoji are dropped.
  store.values["player/nickname"] = "Dr:Who😀";
  EXPECT_EQ(read_player_settings(store).nickname, "DrWho");
}

}  // namespace
}  // namespace client
