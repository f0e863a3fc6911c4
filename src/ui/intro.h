#pragma once
// The start-up intro: five bars bouncing to a synthesized chime, a wipe in the accent colour that
// uncovers the window, then an optional "Welcome back" pill. Its own clock moves at most 0.05 s
// per frame, so a stalled window resumes where it was. Its state is App::intro (app/state/intro_state.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/state/intro_state.h"

namespace vorna {

class OutputStream;
class AudioSource;

inline constexpr uint32_t chime_rate = 44100;
inline constexpr size_t chime_length = 88200;

// The chime's mono samples at 44,100 Hz, scaled by clamp(0.8 × volume, 0.15, 0.8).
std::vector<float> chime_samples(float volume);
// A source playing mono samples at `rate` on both channels of an output at `out_rate`.
std::unique_ptr<AudioSource> mono_source(std::vector<float> samples, uint32_t rate, uint32_t out_rate);
// Plays the chime on a sink of its own (not scaled by the music volume); false when it could not.
bool play_chime(OutputStream& output, float volume);

// The wipe's ease: 4q³ below 0.5, else 1 − (2 − 2q)³ / 2.
float ease_in_out_cubic(float q);

} // namespace vorna
