/*
 * Works out the sizes in the WAV header from the frame count, then writes the sine with the same
 * sample in both channels.
 */
#pragma once
// A 16-bit stereo sine written as a WAV file, for songs the tests play.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace vorna::test {

inline void write_tone_wav(const std::filesystem::path& path, double seconds, uint32_t rate, double hz,
                           double amplitude) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The bytes after this field: 36 of header and 4 per frame. Half a second at 48000 makes 24000
    // frames, so 96036.
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The amplitude is in sample steps and must stay within 32767 for the cast.
        const auto s = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / rate));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

} // namespace vorna::test
