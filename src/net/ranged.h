#pragma once
// Ranged GETs of audio links from a byte offset, with what the reply says about the whole length.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "net/net.h"
#include "net/resolved_stream.h"

namespace vorna {

// An opened ranged reply. `body` is a pull stream that may be moved to and read on another thread;
// its connection goes back to the download agent's pool once the body has been read to its end.
struct RangedBody {
    std::optional<uint64_t> total; // length of the whole resource, when the reply states it
    Response body;
    bool partial = false; // the reply's status was 206
};

// The server says the resource is exactly `start` bytes long: nothing is left to read.
struct PastEnd {};

using RangedOutcome = std::variant<RangedBody, PastEnd>;

inline constexpr const char* past_end_text = "The requested range is past the end of the file.";

// One GET of url on download_agent with "Range: bytes=start-[end]" and the link's own headers.
// Blocks until the reply's headers have arrived.
Result<RangedOutcome> net_get_from(const std::string& url, const HeaderList& extra_headers, uint64_t start,
                                   std::optional<uint64_t> end);

// The body, or past_end_text for PastEnd: what every caller that needs data does with the outcome.
Result<RangedBody> opened_or_fail(Result<RangedOutcome> outcome);

} // namespace vorna
