// The transport's arithmetic on its own, with time as data: the read budget, the size of the next
// delivery, the order in which paused connections are resumed, whom room is made from; and refused
// socket options.
#include "delivery_size.h"
#include "idle_roster.h"
#include "resume_schedule.h"
#include "socket_ops.h"
#include "token_bucket.h"

#include <posix/unique_fd.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace protocol::detail;
using Clock = std::chrono::steady_clock;

const Clock::time_point t0{};

struct Spend {
  std::chrono::milliseconds at;
  std::size_t bytes;
  bool may_go_on;
};

struct BucketCase {
  std::string name;
  protocol::ReadBudget budget;
  std::vector<Spend> spends;
  std::chrono::milliseconds ready_after_last;  // ready_at() - t0 after the last spend
};

void PrintTo(const BucketCase& c, std::ostream* out) { *out << c.name; }

class TokenBucketTable : public ::testing::TestWithParam<BucketCase> {};

TEST_P(TokenBucketTable, SpendsAndRefillsAtItsRate) {
  const BucketCase& c = GetParam();
  TokenBucket bucket(c.budget, t0);
  for (const Spend& spend : c.spends) {
    EXPECT_EQ(bucket.spend(spend.bytes, t0 + spend.at), spend.may_go_on)
        << spend.bytes << " bytes at " << spend.at.count() << " ms";
  }
  EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(bucket.ready_at() - t0),
            c.ready_after_last);
}

// 1,000 bytes a second with a burst of 500: a millisecond earns a byte.
constexpr protocol::ReadBudget small{1000, 500};

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenBucketTable,
    ::testing::Values(
        BucketCase{"WithinTheBurst", small, {{0ms, 200, true}, {0ms, 200, true}}, 0ms},
        BucketCase{"OverdrawnByOneDelivery", small, {{0ms, 400, true}, {0ms, 300, false}}, 201ms},
        BucketCase{"RefilledWhileIdle",
                   small,
                   {{0ms, 500, false}, {300ms, 250, true}, {400ms, 200, false}},
                   451ms},
        BucketCase{
            "NeverAboveTheBurst", small, {{0ms, 100, true}, {10'000ms, 600, false}}, 10'101ms},
        BucketCase{"ARateOfZeroIsOneBytePerSecond", {0, 10}, {{0ms, 10, false}}, 1000ms}),
    [](const auto& info) { return info.param.name; });

struct Turn {
  std::chrono::microseconds took;
  DeliverySize after;
};

struct SizeCase {
  std::string name;
  DeliverySize start;
  std::vector<Turn> turns;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class DeliverySizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DeliverySizeTable, FollowsWhatDeliveriesCost) {
  DeliverySize size = GetParam().start;
  for (const Turn& turn : GetParam().turns) {
    size = next_delivery_size(size, turn.took);
    EXPECT_EQ(size, turn.after) << "after a delivery that took " << turn.took.count() << " µs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliverySizeTable,
    ::testing::Values(
        SizeCase{"DoubledAfterFourCheapOnes",
                 {},
                 {{100us, {4096, 1}}, {100us, {4096, 2}}, {100us, {4096, 3}}, {100us, {8192, 0}}}},
        SizeCase{
            "AMiddlingOneBreaksTheStreak", {4096, 3}, {{500us, {4096, 0}}, {100us, {4096, 1}}}},
        SizeCase{"HalvedAfterAnExpensiveOne", {4096, 2}, {{2001us, {2048, 0}}}},
        SizeCase{"NeverBelowTheFloor", {1024, 0}, {{5000us, {1024, 0}}}},
        SizeCase{"NeverAboveTheCeiling", {65536, 3}, {{100us, {65536, 0}}}}),
    [](const auto& info) { return info.param.name; });

TEST(ResumeSchedule, GivesWhatIsDueEarliestFirstAndKeepsTheRest) {
  ResumeSchedule schedule;
  EXPECT_EQ(schedule.earliest(), std::nullopt);
  schedule.add(t0 + 30ms, 3);
  schedule.add(t0 + 10ms, 1);
  schedule.add(t0 + 20ms, 2);
  EXPECT_EQ(schedule.earliest(), t0 + 10ms);

  EXPECT_EQ(schedule.take_due(t0 + 5ms), std::vector<std::uint64_t>{});
  EXPECT_EQ(schedule.take_due(t0 + 20ms), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(schedule.earliest(), t0 + 30ms);
  EXPECT_EQ(schedule.take_due(t0 + 1s), std::vector<std::uint64_t>{3});
  EXPECT_EQ(schedule.earliest(), std::nullopt);
}

// Room is made from the connection that never readied and has said nothing for longest, taken
// from the address that holds the most of them; where none holds more than one, the
// longest-silent of all goes. A player who readied is never chosen, and each address counts
// all of its connections.
TEST(IdleRoster, ChoosesFromTheMostCrowdedAddressTheUnreadyConnectionSilentLongest) {
  constexpr IdleRoster::Address here = 1, there = 2, crowd = 3;
  IdleRoster roster;
  EXPECT_EQ(roster.longest_idle(), std::nullopt);
  roster.add(1, here);
  roster.add(2, there);
  EXPECT_EQ(roster.longest_idle(), 1u) << "one each: the longest-silent of all";
  roster.touch(1);
  EXPECT_EQ(roster.longest_idle(), 2u);

  roster.add(3, crowd);
  roster.add(4, crowd);
  EXPECT_EQ(roster.longest_idle(), 3u) << "the crowd makes room from itself";
  roster.touch(3);
  EXPECT_EQ(roster.longest_idle(), 4u);
  EXPECT_EQ(roster.longest_idle_of(here), 1u);
  EXPECT_EQ(roster.count(crowd), 2);

  roster.settle(4);  // readied: never chosen, still counted
  roster.touch(4);
  EXPECT_EQ(roster.longest_idle(), 2u) << "one unready each again";
  EXPECT_EQ(roster.longest_idle_of(crowd), 3u);
  EXPECT_EQ(roster.count(crowd), 2);

  for (const IdleRoster::Id id : {1u, 2u, 3u}) roster.remove(id);
  EXPECT_EQ(roster.longest_idle(), std::nullopt);
  EXPECT_EQ(roster.longest_idle_of(crowd), std::nullopt);
  EXPECT_EQ(roster.count(crowd), 1);
  EXPECT_EQ(roster.count(here), 0);
  roster.remove(4);
  roster.remove(4);  // a second removal changes nothing
  EXPECT_EQ(roster.count(crowd), 0);
}

}  // namespace

// A refused option is answered with its name and reason, and told once per option however many
// sockets it is refused on.
TEST(SocketOptions, ARefusedOptionIsNamedAndReportedOnce) {
  using protocol::detail::keep_alive;
  using protocol::detail::report_once;
  using protocol::detail::set_no_delay;
  const posix::UniqueFd tcp(::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_TRUE(tcp);
  EXPECT_FALSE(set_no_delay(tcp.get()));
  EXPECT_FALSE(keep_alive(tcp.get(), protocol::Liveness{}));

  protocol::Liveness never_idle;
  never_idle.idle = std::chrono::seconds(-1);
  const auto refused = keep_alive(tcp.get(), never_idle);
  ASSERT_TRUE(refused);
  EXPECT_STREQ(refused->option, "TCP_KEEPIDLE");
  EXPECT_EQ(refused->error, EINVAL);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const posix::UniqueFd read_end(pipe_ends[0]), write_end(pipe_ends[1]);
  const auto not_a_socket = set_no_delay(read_end.get());
  ASSERT_TRUE(not_a_socket);
  EXPECT_EQ(not_a_socket->error, ENOTSOCK);

  testing::internal::CaptureStderr();
  report_once(not_a_socket);
  report_once(set_no_delay(write_end.get()));
  report_once(refused);
  report_once(std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: the system refused the socket option TCP_NODELAY (Socket operation on "
            "non-socket); going on without it\n"
            "warning: the system refused the socket option TCP_KEEPIDLE (Invalid argument); going "
            "on without it\n");
}
