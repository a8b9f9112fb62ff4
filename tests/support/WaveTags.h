// What writers put in a wave beside the sound, added through libsndfile before the first
// samples: a title and an artist (a LIST chunk), broadcast info (bext), a cue point (cue ) and
// a loop (smpl). Shared by the sound reader's suite and the fuzzer's seed corpus.
#pragma once

#include <sndfile.h>

#include <cstdio>

namespace quelton::testing {

inline void addWaveTags(SNDFILE* file)
{
    sf_set_string(file, SF_STR_TITLE, "Wake up");
    sf_set_string(file, SF_STR_ARTIST, "Quelton");
    SF_BROADCAST_INFO broadcast{};
    std::snprintf(broadcast.description, sizeof broadcast.description, "alarm");
    sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast);
    SF_CUES cues{};
    cues.cue_count = 1;
    cues.cue_points[0].indx = 1;
    cues.cue_points[0].position = 10;
    cues.cue_points[0].sample_offset = 10;
    sf_command(file, SFC_SET_CUE, &cues, sizeof cues);
    SF_INSTRUMENT instrument{};
    instrument.basenote = 60;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].end = 100;
    instrument.loops[0].count = 1;
    sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
}

} // namespace quelton::testing
