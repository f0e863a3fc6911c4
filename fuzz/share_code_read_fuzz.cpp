// Any text read as a share code: no crash, memory bounded by the inflation limit, and every failure
// is the one damaged-code text. Bytes that are not a code get the prefix and go in as the payload,
// and again deflated, so the JSON reader is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/share_code.h"
#include "base/base64.h"
#include "online/imports/share_code.h"

using namespace vorna;

namespace {
void check(std::string_view text) {
    auto read = read_share_code(text);
    if (!read && read.error() != share_code_damaged_text)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    check("vorna1:" + std::string(text));
    if (auto packed = deflate_raw(text))
        check("vorna1:" + base64url_encode(*packed));
    (void)read_shared_json(text);
    return 0;
}
