/*
 * Classifies pasted text, filters links and shortens text that come from outside, and holds the
 * locked access to an import's progress. Service addresses are found by a search that ignores
 * ASCII case in place, while the host and prefix checks work on small or full lower-cased copies.
 * cut_outside_text first counts characters to find a byte offset, then asks ICU to move that
 * offset back to a cluster boundary. Apart from the progress record, which its own mutex guards,
 * the functions keep no state between calls.
 */
#include "online/imports/import.h"

#include <algorithm>
#include <functional>
#include <thread>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "base/unicode.h"

namespace vorna {
namespace {

std::string ascii_lower_copy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A lower-case ASCII marker in the text, ignoring ASCII case and without a copy of the text. The same
// as finding it in the text's lower case: no other character lowers to an ASCII letter but the Kelvin
// sign ("k", in no marker) and "İ" ("i" and a combining dot, which no marker's "i" is followed by).
bool holds_marker(std::string_view text, std::string_view marker) {
    // The hash must fold case just as the comparison does: the searcher looks up its skip distance
    // by hash, and if "Y" and "y" were told apart there, it could jump over a match.
    const auto hash = [](char c) { return std::hash<char>{}(ascii_lower(c)); };
    const auto same = [](char a, char b) { return ascii_lower(a) == ascii_lower(b); };
    const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end(), hash, same);
    return std::search(text.begin(), text.end(), searcher) != text.end();
}

} // namespace

std::string_view import_kind_name(ImportLinkKind kind) {
    switch (kind) {
    case ImportLinkKind::YouTube:
        return "YouTube";
    case ImportLinkKind::Spotify:
        return "Spotify";
    case ImportLinkKind::SoundCloud:
        return "SoundCloud";
    case ImportLinkKind::ShareCode:
        break;
    }
    // Share codes end here, and so would a value outside the enum, so the function always returns
    // a name.
    return "share code";
}

ImportProgressCopy copy_progress(ImportProgress& progress) {
    std::lock_guard lock(progress.mutex);
    return {progress.text, progress.done, progress.total};
}

void import_progress(ImportProgress& progress, std::string_view text, uint64_t done, uint64_t total) {
    // Text and both counts change under one lock, so copy_progress cannot pair a new count with an
    // old total.
    std::lock_guard lock(progress.mutex);
    progress.text.assign(text);
    progress.done = done;
    progress.total = total;
}

std::optional<std::string_view> text_between(std::string_view text, std::string_view start,
                                             std::string_view end) {
    const size_t s = text.find(start);
    if (s == std::string_view::npos)
        return std::nullopt;
    const size_t from = s + start.size();
    const size_t e = text.find(end, from);
    if (e == std::string_view::npos)
        return std::nullopt;
    return text.substr(from, e - from);
}

Result<ImportLinkKind> import_link_kind(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.size() >= 7 && trimmed.starts_with("vorna1:"))
        return ImportLinkKind::ShareCode;
    // The order decides when a text holds several addresses: one with both a YouTube and a Spotify
    // address counts as YouTube.
    if (holds_marker(trimmed, "youtube.com/") || holds_marker(trimmed, "youtu.be/"))
        return ImportLinkKind::YouTube;
    if (holds_marker(trimmed, "spotify.com/"))
        return ImportLinkKind::Spotify;
    if (holds_marker(trimmed, "soundcloud.com/"))
        return ImportLinkKind::SoundCloud;
    return fail(std::string(import_not_a_link_text));
}

std::optional<std::string> link_host_in(std::string_view link, std::initializer_list<std::string_view> hosts,
                                        bool https_only) {
    const std::string lower = ascii_lower_copy(link);
    std::string_view rest = lower;
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (!https_only && rest.starts_with("http://"))
        rest.remove_prefix(7);
    else
        return std::nullopt;
    // The host runs to the first slash, question mark or hash. With none of them find_first_of
    // gives npos, and substr takes all that is left.
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos || host.find('\\') != std::string_view::npos)
        return std::nullopt;
    // A port may hold digits only and is then ignored: "name:443" is compared as "name", while
    // "name:4a" is refused.
    if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        for (char c : port)
            if (c < '0' || c > '9')
                return std::nullopt;
        host = host.substr(0, colon);
    }
    for (std::string_view h : hosts)
        if (host == h)
            return std::string(host);
    return std::nullopt;
}

std::optional<std::string> web_link_only(std::optional<std::string> link) {
    // The limit is in bytes, and a link of exactly outside_link_limit bytes still passes.
    if (!link || link->size() > outside_link_limit)
        return std::nullopt;
    const std::string lower = ascii_lower_copy(std::string_view(*link).substr(0, 8));
    if (lower.starts_with("https://") || lower.starts_with("http://"))
        return link;
    return std::nullopt;
}

std::string replace_each(std::string_view text, std::string_view from, std::string_view to) {
    // One pass into a new text: replacing in place would move the whole tail at every match.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    // The search resumes after the match in the source text, so inserted text is never searched:
    // "aaa" with "aa" replaced by "a" gives "aa".
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
        out.append(text.substr(done, at - done));
        out.append(to);
        done = at + from.size();
    }
    out.append(text.substr(done));
    return out;
}

std::string cut_outside_text(std::string_view text) {
    // The byte offset after outside_text_limit characters; none when the text is within the limit.
    size_t pos = 0;
    for (size_t n = 0; n < outside_text_limit; ++n) {
        if (pos >= text.size())
            return std::string(text);
        (void)next_char(text, pos);
    }
    // A text of exactly outside_text_limit characters leaves the loop with pos at its end and is
    // returned whole here.
    if (pos >= text.size())
        return std::string(text);
    // Back to the cluster boundary at or before it; a single cluster longer than the limit is cut
    // between its characters.
    size_t cut = pos;
    UErrorCode status = U_ZERO_ERROR;
    // A UText over UTF-8 uses byte offsets as its indices, so pos and the boundary found need no
    // conversion. ICU calls do nothing once status holds a failure, so one check after both opens
    // is enough.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(it, ut, &status);
        const auto at = static_cast<int32_t>(pos);
        // If character 200 is "e" and 201 its combining accent, pos lies inside a cluster; the
        // preceding boundary is before the "e", and 199 characters remain.
        const int32_t boundary = !U_SUCCESS(status)        ? UBRK_DONE
                                 : ubrk_isBoundary(it, at) ? at
                                                           : ubrk_preceding(it, at);
        // A boundary of 0 means the first cluster alone passes the limit, and UBRK_DONE is
        // negative. Both leave cut at pos, so the result is not emptied, and a failure in ICU
        // still gives a text within the limit.
        if (boundary > 0)
            cut = static_cast<size_t>(boundary);
    }
    // The iterator reads through ut, so it is closed first. Both closes also run after a failed
    // open, where ICU accepts a null pointer.
    ubrk_close(it);
    utext_close(ut);
    return std::string(text.substr(0, cut));
}

// Const, so that import functions holding the environment by const reference can still wait
// through it.
void ImportEnv::pause(std::chrono::milliseconds d) const {
    if (sleep)
        sleep(d);
    else
        std::this_thread::sleep_for(d);
}

} // namespace vorna
