// Tests of the account of play requests against the play-throughs heard: requests that come
// before or after their play-through's end, the finish after "Kill Alarm", and a stream made
// again during it. Each case is a script of what the player and the stream do, with what the
// ledger must answer at each step.
#include "core/PlayThroughLedger.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelton {
namespace {

using Start = PlayThroughLedger::Start;

// Times in the scripts count a million to the second, so 30 * kSecond is 30,000,000.
constexpr std::uint64_t kSecond = 1000000;

// One shape serves all kinds of step, so the fields a kind does not use hold fillers that the test
// never compares. The helpers below fill it by position: a field added or moved here must be
// matched in each of them, and the neighbouring integers would swap without a compile error.
struct Step {
    enum class Kind { Request, PassEnded, LastPassEnded, TakeRequest, Finish, Stop, LimitLeft, Deadline };
    Kind kind;
    // Request: whether the stream flows and the frame asked for; Finish and LimitLeft: now and
    // the limit.
    bool flowing = false;
    std::uint64_t frame = 0;
    std::uint64_t now = 0;
    // Passed on for Finish alone; a LimitLeft step leaves it at 0, since the ledger keeps the
    // limit it accepted.
    std::uint64_t limit = 0;
    // What the ledger answers: the start for a request, the bool for the others, the time left.
    Start start = Start::Begins;
    // Compared for PassEnded, LastPassEnded, TakeRequest and Finish. A Stop has no answer and is
    // checked through the request number and `wanted`.
    bool answer = false;
    std::optional<std::uint64_t> time;
    // Whether a play-through is wanted after the step.
    bool wanted = true;
};

Step request(bool flowing, std::uint64_t frame, Start start, bool wanted = true)
{
    return Step{Step::Kind::Request, flowing, frame, 0, 0, start, false, std::nullopt, wanted};
}
// An end that is not told still leaves a play-through wanted by default, unlike the last end
// below.
Step ended(bool told, bool wanted = true)
{
    return Step{Step::Kind::PassEnded, false, 0, 0, 0, Start::Begins, told, std::nullopt, wanted};
}
// Expects nothing to be wanted afterwards, whether or not the end was told.
Step lastEnded(bool told)
{
    return Step{Step::Kind::LastPassEnded, false, 0, 0, 0, Start::Begins, told, std::nullopt, false};
}
Step takeRequest(bool told)
{
    return Step{Step::Kind::TakeRequest, false, 0, 0, 0, Start::Begins, told, std::nullopt, false};
}
// A refused finish must leave the accepted one untouched: after one at 4 s with a 30 s limit,
// another at 5 s with a 1 s limit is refused, and 20 s are still left at 14 s.
Step finish(std::uint64_t now, std::uint64_t limit, bool accepted, bool wanted = true)
{
    return Step{Step::Kind::Finish, false, 0, now, limit, Start::Begins, accepted, std::nullopt, wanted};
}
Step stopped()
{
    return Step{Step::Kind::Stop, false, 0, 0, 0, Start::Begins, false, std::nullopt, false};
}
// A `left` of 0 and std::nullopt differ: 0 says the limit has passed while the finish is still on,
// nullopt that no finish is on. At 40 s, past a limit ending at 34 s, the answer must stay 0 and
// not wrap round below zero.
Step limitLeft(std::uint64_t now, std::optional<std::uint64_t> left, bool wanted = true)
{
    return Step{Step::Kind::LimitLeft, false, 0, now, 0, Start::Begins, false, left, wanted};
}
// Takes no current time because the answer is a point in time: 4 s + 30 s + the half second of
// kGrace gives 34.5 s.
Step deadline(std::optional<std::uint64_t> at, bool wanted = true)
{
    return Step{Step::Kind::Deadline, false, 0, 0, 0, Start::Begins, false, at, wanted};
}

struct Script {
    std::string name;
    std::vector<Step> steps;
};

// Added to the deadline but not to the time left, which reaches 0 at the limit itself.
constexpr std::uint64_t kGrace = kSecond / 2;

// Every script starts from a new ledger, so its first request begins a play-through. In the second
// script the first end answers the request and the next two are owed; two requests then get
// EndedAlready, one for each, and the third gets Continues. The third script owes one end, but the
// request at frame 700 drops it, so the request after that continues instead of having ended
// already. Names must stay distinct in their letters and digits, as the test names are built from
// those alone.
const Script kScripts[] = {
    {"a request for the play-through under way is told at its end",
     {request(false, 0, Start::Begins), ended(true), request(true, 0, Start::Continues), ended(true)}},
    {"an end heard while none was asked for ends the next request at once, once",
     {request(false, 0, Start::Begins), ended(true), ended(false), ended(false), request(true, 0, Start::EndedAlready),
      request(true, 0, Start::EndedAlready), request(true, 0, Start::Continues), ended(true)}},
    {"a request from within the sound begins anew and forgets the ends owed",
     {request(false, 0, Start::Begins), ended(true), ended(false), request(true, 700, Start::Begins),
      request(true, 0, Start::Continues)}},
    {"a stream that does not flow makes every request begin anew",
     {request(false, 0, Start::Begins), ended(true), ended(false), request(false, 0, Start::Begins), ended(true)}},
    {"a stopped output owes nothing and wants nothing",
     {request(false, 0, Start::Begins), ended(true), ended(false), stopped(), request(true, 0, Start::Begins)}},
    {"nothing wanted: a finish is refused",
     {finish(0, 30 * kSecond, false, false), limitLeft(0, std::nullopt, false), deadline(std::nullopt, false)}},
    {"a finish is taken once, with its limit counted from its own time",
     {request(false, 0, Start::Begins), finish(4 * kSecond, 30 * kSecond, true), finish(5 * kSecond, 1 * kSecond, false),
      limitLeft(14 * kSecond, 20 * kSecond), limitLeft(34 * kSecond, 0), limitLeft(40 * kSecond, 0),
      deadline(34 * kSecond + kGrace)}},
    {"the last play-through's end is told and nothing is wanted after it",
     {request(false, 0, Start::Begins), finish(0, 30 * kSecond, true), lastEnded(true), request(true, 0, Start::Begins)}},
    {"a request during a finish begins anew and ends the finish",
     {request(false, 0, Start::Begins), finish(0, 30 * kSecond, true), request(true, 0, Start::Begins),
      limitLeft(kSecond, std::nullopt), deadline(std::nullopt)}},
    {"a finish with nothing playing ends the request under way once",
     {request(false, 0, Start::Begins), finish(0, 30 * kSecond, true), takeRequest(true), takeRequest(false)}},
    {"the last end, told already, is not told again",
     {request(false, 0, Start::Begins), ended(true), finish(0, 30 * kSecond, true), lastEnded(false)}},
};

class PlayThroughLedgerScript : public ::testing::TestWithParam<Script> {};

// The ledger carries its state from step to step and the expectations do not stop the loop, so one
// wrong answer can make later steps fail too; the first step reported is the one to look at.
TEST_P(PlayThroughLedgerScript, AnswersEachStepAsThePlayerAndTheStreamNeed)
{
    PlayThroughLedger ledger;
    const Script& script = GetParam();
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const Step& step = script.steps[i];
        switch (step.kind) {
        case Step::Kind::Request: {
            // Read before the call, because the number must rise for every request, including one
            // that only continues or has ended already.
            const std::uint64_t before = ledger.requestNumber();
            EXPECT_EQ(ledger.start(step.flowing, step.frame), step.start);
            EXPECT_GT(ledger.requestNumber(), before) << "each request is told apart from the last";
            break;
        }
        case Step::Kind::PassEnded:
            EXPECT_EQ(ledger.passEnded(), step.answer);
            break;
        case Step::Kind::LastPassEnded:
            EXPECT_EQ(ledger.lastPassEnded(), step.answer);
            break;
        case Step::Kind::TakeRequest:
            EXPECT_EQ(ledger.takeRequest(), step.answer);
            break;
        case Step::Kind::Finish:
            EXPECT_EQ(ledger.finish(step.now, step.limit, kGrace), step.answer);
            break;
        case Step::Kind::Stop: {
            const std::uint64_t before = ledger.requestNumber();
            ledger.stop();
            EXPECT_GT(ledger.requestNumber(), before) << "an end told before the stop is told apart";
            break;
        }
        case Step::Kind::LimitLeft:
            EXPECT_EQ(ledger.finishLimitLeft(step.now), step.time);
            break;
        case Step::Kind::Deadline:
            EXPECT_EQ(ledger.finishDeadline(), step.time);
            break;
        }
        // Checked after every kind of step, so a call that gives the right answer but leaves the
        // wrong state still fails.
        EXPECT_EQ(ledger.wanted(), step.wanted);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so other characters are
// dropped and the next letter is raised: "nothing wanted: a finish is refused" becomes
// NothingWantedAFinishIsRefused.
INSTANTIATE_TEST_SUITE_P(Scripts, PlayThroughLedgerScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<Script>& script) {
                             std::string name;
                             bool upper = true;
                             for (const char c : script.param.name) {
                                 // std::isalnum is undefined for negative values other than EOF,
                                 // which a plain char can hold, hence the cast.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     upper = true;
                                     continue;
                                 }
                                 // Only a lower-case letter is shifted; a digit or a capital at
                                 // the start of a word has 0 subtracted and stays as it is.
                                 name += upper ? static_cast<char>(c - ('a' <= c && c <= 'z' ? 'a' - 'A' : 0)) : c;
                                 upper = false;
                             }
                             return name;
                         });

} // namespace
} // namespace quelton
