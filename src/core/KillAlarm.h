// How the sound ends after "Kill Alarm": the play-through under way runs to its end, and only a
// sound that would go on longer than the limit (an hours-long file) is cut then, fading out. A
// cut that the stream cannot play in time, because its sound came too slowly, is waited for no
// longer than the grace beyond the limit.
#pragma once

#include <chrono>

namespace quelton::killAlarm {

inline constexpr std::chrono::milliseconds kSoundLimit{30000};
inline constexpr std::chrono::milliseconds kFade{200};
inline constexpr std::chrono::milliseconds kFinishGrace{500};

} // namespace quelton::killAlarm
