// Tests of what a ringing that has been heard nothing of does once the server has told its
// stream's timing afresh: one row for each state of the ringing and each thing looked at.
#include "core/SilenceWatch.h"

#include <gtest/gtest.h>

namespace quelton {
namespace {

using silenceWatch::Check;
using silenceWatch::Ringing;
using silenceWatch::Verdict;

// Feeds verdict one row at a time, a check and the state of a ringing, and compares the answer;
// nothing carries over between rows. A ringing already heard, or not wanted, gets None from both
// checks. Otherwise a slow feed or an unknown format makes the silence check wait and the start
// check do nothing. With neither in the way, the silence check reports, and the start check asks
// for a retry only while shared memory is in use.
struct Case {
    const char* name;
    Check check;
    Ringing ringing; // heard, wanted, formatKnown, feedBehind, sharedMemory
    Verdict verdict;
};

// Rows that differ in one thing show what decides: {false, true, true, false, true} gives
// RetryWithoutSharedMemory at StreamStart but ReportSilence at Silence, and turning only the last
// value to false changes the first answer to None and leaves the second.
const Case kCases[] = {
    {"heard: the start is not doubted", Check::StreamStart, {true, true, true, false, true}, Verdict::None},
    {"heard: nothing is reported", Check::Silence, {true, true, true, false, true}, Verdict::None},
    {"nothing wanted: the start is not doubted", Check::StreamStart, {false, false, true, false, true}, Verdict::None},
    {"nothing wanted: nothing is reported", Check::Silence, {false, false, true, false, false}, Verdict::None},
    {"a stream silent with shared memory: made again without it", Check::StreamStart,
     {false, true, true, false, true}, Verdict::RetryWithoutSharedMemory},
    {"a stream silent without shared memory: nothing more to try", Check::StreamStart,
     {false, true, true, false, false}, Verdict::None},
    {"a silent ringing is reported", Check::Silence, {false, true, true, false, true}, Verdict::ReportSilence},
    {"a silent ringing without shared memory is reported", Check::Silence, {false, true, true, false, false},
     Verdict::ReportSilence},
    {"a slow file is not the stream's fault", Check::StreamStart, {false, true, true, true, true}, Verdict::None},
    {"a slow file: the silence is looked at later", Check::Silence, {false, true, true, true, true},
     Verdict::LookAgainLater},
    {"the format not known yet: the silence is looked at later", Check::Silence, {false, true, false, false, true},
     Verdict::LookAgainLater},
    {"the format not known yet: the start is not doubted", Check::StreamStart, {false, true, false, false, true},
     Verdict::None},
    {"heard, the file slow: nothing to look at", Check::Silence, {true, true, true, true, true}, Verdict::None},
};

TEST(SilenceWatch, AnUnheardRingingIsRetriedReportedOrLookedAtAgain)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(silenceWatch::verdict(c.check, c.ringing), c.verdict);
    }
}

} // namespace
} // namespace quelton
