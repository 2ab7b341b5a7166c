// What of a received text reaches the log: control bytes written out, one entry one line, and no
// more than a connection's allowance of entries a second.
#include <server/log_allowance.h>
#include <server/log_text.h>
#include <server/server_logic.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rules_recorder.h"

namespace {

using namespace std::chrono_literals;
using server::bounded_log_text;
using server_test::Event;
using Clock = std::chrono::steady_clock;

const Clock::time_point t0{};

TEST(LogTextEscaping, ControlBytesAndTheBackslashAreWrittenOutAndGbkPairsKeptWhole) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"NC:abc:OK", "NC:abc:OK"},
      {"NC:a\r\nb:OK", "NC:a\\r\\nb:OK"},
      {"\t\x1b[31m\x07\x7f\x01\x1f", "\\t\\x1b[31m\\x07\\x7f\\x01\\x1f"},
      {"a\\nb", "a\\\\nb"},  // a backslash of the sender's own cannot pose as an escape
      // 诶 ends in 0x5C, the backslash's byte: part of the character, not escaped.
      {"\xDA\x5C:\xCE\xE5", "\xDA\x5C:\xCE\xE5"},
      // A lead byte without a valid second byte stands alone; what follows is judged by itself.
      {"\x81\n\xFE", "\x81\\n\xFE"},
      {"\x80\xFF", "\x80\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(bounded_log_text(c.text), c.written) << c.written;
}

TEST(LogTextEscaping, AnEscapeIsNeverCutInTwo) {
  const std::size_t limit = server::log_text_limit;
  const std::string text = std::string(limit - 2, 'X') + "\x07";  // \x07 would end past the limit
  const std::string written = bounded_log_text(text);
  EXPECT_EQ(written.substr(0, limit - 1), std::string(limit - 2, 'X') + "\xA1");  // then the note
  EXPECT_NE(written.find(std::to_string(limit - 1)), std::string::npos) << "the length received";
}

// Every written form holds no byte that ends or starts a line, whatever was received.
TEST(LogTextEscaping, NoReceivedByteReachesTheLogAsAControlByte) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) {
    every_byte += static_cast<char>(b);
    every_byte += static_cast<char>(256 - b);
  }
  for (const char c : bounded_log_text(every_byte)) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
  }
}

struct Try {
  std::chrono::milliseconds at;
  std::size_t bytes;
  bool admitted;
};

TEST(LogAllowance, AdmitsABurstThenItsRateAndCountsWhatItLeavesOut) {
  server::LogAllowance allowance({1000, 2000});  // 1,000 bytes a second, 2,000 at once
  const std::size_t entry = 452;                 // 500 with its overhead
  const Try tries[] = {
      {0ms, entry, true},   {0ms, entry, true},    {0ms, entry, true}, {0ms, entry, true},
      {0ms, entry, false},  {100ms, entry, false},  // 100 bytes back: not enough
      {500ms, entry, true}, {500ms, 10, false},     // the rest went to the last one
      {10s, entry, true},                           // never more than the burst is saved
  };
  for (const Try& t : tries) {
    EXPECT_EQ(allowance.admit("A", t.bytes, t0 + t.at), t.admitted) << t.at.count() << " ms";
  }
  EXPECT_EQ(allowance.take_left_out("A"), (server::LeftOut{3, 2 * entry + 10}));
  EXPECT_EQ(allowance.take_left_out("A"), std::nullopt) << "told once";
  EXPECT_TRUE(allowance.admit("B", entry, t0 + 10s)) << "each connection has its own";
}

const std::string A = "10.0.0.1:1000", B = "10.0.0.2:2000";
const std::string left_out_start = A + " \xC2\xD4\xC8\xA5 ";  // " 略去 "

// A pair that sends moves as fast as it can for ten seconds: the entries about it stay within
// its allowance, the rest is counted in notes, and the note of the last second comes before its
// departure.
TEST(LogAllowanceInTheRules, AFloodingPairsEntriesStayWithinTheAllowanceAndTheRestIsNoted) {
  server::ConnectionTable table;
  server_test::Recorder recorder;
  server::ServerLogic logic{table, recorder, recorder, recorder};
  Clock::time_point now = t0;
  logic.set_time_source([&] { return now; });
  logic.client_entered(A, recorder.link_for(A));
  logic.client_entered(B, recorder.link_for(B));
  logic.data_arrived(A, "NC:a:OK");
  logic.data_arrived(B, "NC:b:OK");
  recorder.events.clear();

  for (int ms = 0; ms < 10000; ++ms) {
    now = t0 + std::chrono::milliseconds(ms);
    logic.data_arrived(A, "XQ:1:1XQ:2:2XQ:3:3");
  }
  std::size_t logged = 0, notes = 0;
  for (const Event& e : recorder.of_kind(Event::log)) {
    logged += e.a.size() + server::log_entry_overhead;
    notes += e.a.rfind(left_out_start, 0) == 0;
  }
  const server::LogRate rate;
  EXPECT_LE(logged, rate.burst + 10 * rate.bytes_per_second + notes * 100);
  EXPECT_GT(logged, 10 * rate.bytes_per_second / 2) << "entries still come, within the allowance";
  EXPECT_GE(notes, 9u);

  recorder.events.clear();
  logic.client_left(A);
  const std::vector<Event> logs = recorder.of_kind(Event::log);
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs[0].a.rfind(left_out_start, 0), 0u) << "what was left out, before it leaves";
  EXPECT_EQ(logs[1].a, A);
}

}  // namespace
