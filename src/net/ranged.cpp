#include "net/ranged.h"

#include <fmt/format.h>

namespace vorna {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i]))
            return false;
    }
    return true;
}

std::string status_text(int status) {
    return net_error_text(NetError{NetError::Kind::Status, status, {}});
}

} // namespace

Result<RangedOutcome> net_get_from(const std::string& url, const HeaderList& extra_headers, uint64_t start,
                                   std::optional<uint64_t> end) {
    Request r;
    r.url = url;
    r.fail_on_status = false;
    r.headers.emplace_back("Range",
                           end ? fmt::format("bytes={}-{}", start, *end) : fmt::format("bytes={}-", start));
    for (const auto& [name, value] : extra_headers) {
        if (iequals(name, "range") || iequals(name, "accept-encoding"))
            continue;
        // These headers come from outside (the resolver's tool output): a line break would add
        // requests or headers of its own.
        if (!header_is_safe(name, value))
            return fail("The audio link came with a request header that isn't safe to send.");
        r.headers.emplace_back(name, value);
    }

    auto reply = download_agent().send(r);
    if (!reply)
        return fail(net_error_text(reply.error()));
    const int status = reply->status();

    if (status == 416 && start > 0) {
        if (auto cr = reply->header("content-range"); cr && is_visible_ascii(*cr)) {
            std::string_view v = *cr;
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                v.remove_prefix(1);
            constexpr std::string_view prefix = "bytes */";
            if (v.substr(0, prefix.size()) == prefix && v.size() > prefix.size() && v[prefix.size()] != ' ' &&
                v[prefix.size()] != '\t') {
                auto n = parse_header_number(v.substr(prefix.size()), true);
                if (n && *n == start)
                    return RangedOutcome{PastEnd{}};
            }
        }
    }
    if (status >= 400 && status <= 599)
        return fail(status_text(status));
    if (status != 206 && start > 0)
        return fail("The server can't resume this download.");

    RangedBody out;
    out.partial = status == 206;
    if (status == 206) {
        if (auto cr = reply->header("content-range"); cr && is_visible_ascii(*cr)) {
            auto slash = cr->rfind('/');
            if (slash != std::string::npos)
                out.total = parse_header_number(std::string_view(*cr).substr(slash + 1), true);
        }
    } else if (auto cl = reply->header("content-length")) {
        out.total = parse_header_number(*cl, false);
    }
    out.body = std::move(*reply);
    return RangedOutcome{std::move(out)};
}

Result<RangedBody> opened_or_fail(Result<RangedOutcome> outcome) {
    if (!outcome)
        return fail(outcome.error());
    if (std::holds_alternative<PastEnd>(*outcome))
        return fail(past_end_text);
    return std::move(std::get<RangedBody>(*outcome));
}

} // namespace vorna
