// libFuzzer target: any bytes given to the up-next reply reader, the continuation token walk and the
// suggestion reader end in values, never a crash or an unbounded recursion.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/recs/radio.h"
#include "online/search/suggest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vorna::read_up_next_reply(text);
    (void)vorna::radio_continuation_token(text);
    (void)vorna::read_suggestions(text);
    return 0;
}
