// libFuzzer target for the decoder: any bytes, under any format hint, either fail to open with a
// text or decode (and seek) without crashing. The first byte picks the hint, seekability and a seek.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "audio/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const auto format = static_cast<vorna::SongFormat>(control % 5);
    const bool seekable = (control & 0x08) != 0;
    const bool seek = (control & 0x10) != 0;
    auto buffer = vorna::StreamBuffer::from_bytes(std::vector<uint8_t>(data + 1, data + size));
    buffer->count_reader();
    auto decoder = vorna::open_decoder(buffer, format, buffer->total_len(), seekable);
    if (!decoder)
        return 0;
    auto& d = **decoder;
    // Bounded, so a tiny input that claims hours of audio can't time the run out.
    for (int i = 0; i < 200000; ++i) {
        if (!d.next_sample())
            break;
        if (d.sample_rate() == 0)
            __builtin_trap();
        if (seek && i == 1000)
            (void)d.seek(std::chrono::milliseconds(control * 7));
    }
    return 0;
}
