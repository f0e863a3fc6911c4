#include "net/progress_download.h"

#include <algorithm>
#include <vector>

#include "net/net.h"

namespace vorna {

Result<std::string> download_with_progress(const std::string& url, const std::function<void(uint64_t)>& piece) {
    Request request;
    request.url = url;
    auto reply = download_agent().send(request);
    if (!reply)
        return fail(net_error_text(reply.error()));
    std::string body;
    if (auto length = reply->header("content-length"))
        if (auto n = parse_header_number(*length, true))
            body.reserve(static_cast<size_t>(std::min<uint64_t>(*n, progress_download_reserve)));
    std::vector<char> scratch(262144, 0);
    for (;;) {
        auto got = reply->read(scratch, std::chrono::duration_cast<std::chrono::milliseconds>(progress_download_stall));
        if (!got)
            return fail(download_interrupted_text(got.error()));
        if (*got == 0)
            break;
        if (body.size() + *got > progress_download_cap)
            return fail("Download interrupted (the file is larger than 512 MiB)");
        body.append(scratch.data(), *got);
        if (piece)
            piece(body.size());
    }
    return body;
}

} // namespace vorna
