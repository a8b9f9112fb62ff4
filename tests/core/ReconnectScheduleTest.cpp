// Tests of when the output may next try to reach the sound server: each case is a script of
// attempts and of questions asked at given times, with the wait each must be told; and a
// ringing that keeps asking to reconnect, at whatever moments its failures come, never makes two
// attempts less than a second apart, and makes its first at once.
#include "core/ReconnectSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelton {
namespace {

constexpr std::uint64_t kMs = 1000;
constexpr std::uint64_t kSecond = 1000 * kMs;

struct Step {
    enum class Kind { Attempt, Ask };
    Kind kind;
    std::uint64_t now;
    std::uint64_t wait = 0; // Ask: what the schedule must answer
};

Step attempt(std::uint64_t now) { return {Step::Kind::Attempt, now}; }
Step ask(std::uint64_t now, std::uint64_t wait) { return {Step::Kind::Ask, now, wait}; }

struct Script {
    const char* name;
    std::vector<Step> steps;
};

const Script kScripts[] = {
    {"none made yet: at once, whatever the clock says", {ask(0, 0), ask(5 * kSecond, 0), ask(1, 0)}},
    {"just after an attempt: the rest of the second",
     {attempt(10 * kSecond), ask(10 * kSecond, kSecond), ask(10 * kSecond + 1, kSecond - 1),
      ask(10 * kSecond + 999 * kMs, kMs)}},
    {"a second after an attempt, or longer: at once",
     {attempt(10 * kSecond), ask(11 * kSecond, 0), ask(11 * kSecond + 1, 0), ask(60 * kSecond, 0)}},
    {"an attempt made at the clock's start counts as made", {attempt(0), ask(0, kSecond), ask(400 * kMs, 600 * kMs)}},
    {"only the last attempt counts",
     {attempt(kSecond), attempt(3 * kSecond), ask(3 * kSecond + 200 * kMs, 800 * kMs), ask(4 * kSecond, 0)}},
};

class ReconnectScheduleScript : public ::testing::TestWithParam<Script> {};

TEST_P(ReconnectScheduleScript, TellsTheWaitBeforeTheNextAttempt)
{
    ReconnectSchedule schedule;
    const Script& script = GetParam();
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const Step& step = script.steps[i];
        if (step.kind == Step::Kind::Attempt)
            schedule.attemptMade(step.now);
        else
            EXPECT_EQ(schedule.waitFrom(step.now), step.wait);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReconnectScheduleScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<Script>& script) {
                             return "Script" + std::to_string(script.index);
                         });

// The moments at which a ringing's connection fails and a reconnection is asked for; each ask
// arms the retry at now + wait, and the retry makes the attempt when it comes (unless a later ask
// came first and armed it again, as the output's one timer does).
struct Failures {
    const char* name;
    std::vector<std::uint64_t> asks;
};

const Failures kFailures[] = {
    {"one failure", {2 * kSecond}},
    {"failures many times a second", {0, 1, 2, 10 * kMs, 20 * kMs, 500 * kMs, 999 * kMs, kSecond, kSecond + 1}},
    {"a failure just before each second is up",
     {5 * kSecond, 5 * kSecond + 999 * kMs, 6 * kSecond + 998 * kMs, 7 * kSecond + 999 * kMs}},
    {"failures far apart", {kSecond, 10 * kSecond, 100 * kSecond}},
    {"a refusal answered at once, each time",
     {3 * kSecond, 4 * kSecond, 5 * kSecond, 6 * kSecond, 6 * kSecond + 1, 7 * kSecond + 2}},
};

class ReconnectScheduleFailures : public ::testing::TestWithParam<Failures> {};

TEST_P(ReconnectScheduleFailures, NeverTriesTwiceWithinASecondAndTriesFirstAtOnce)
{
    const std::vector<std::uint64_t>& asks = GetParam().asks;
    ReconnectSchedule schedule;
    std::vector<std::uint64_t> attempts;
    std::optional<std::uint64_t> armedFor;
    std::size_t next = 0;
    // Runs the clock through the asks and the retry timer, whichever comes first.
    while (next < asks.size() || armedFor) {
        if (armedFor && (next == asks.size() || *armedFor <= asks[next])) {
            schedule.attemptMade(*armedFor);
            attempts.push_back(*armedFor);
            armedFor.reset();
            continue;
        }
        const std::uint64_t now = asks[next++];
        armedFor = now + schedule.waitFrom(now);
    }
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts.front(), asks.front()) << "the first attempt is made at once";
    for (std::size_t i = 1; i < attempts.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        EXPECT_GE(attempts[i] - attempts[i - 1], ReconnectSchedule::kIntervalUsec);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, ReconnectScheduleFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failures>& failures) {
                             return "Failures" + std::to_string(failures.index);
                         });

} // namespace
} // namespace quelton
