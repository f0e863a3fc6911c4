/*
 * Recognises the service a pasted text points to, checks web links, keeps the shared progress
 * record, and splits a video's title into artist and title. import_link_kind only looks for a
 * service address anywhere in the text, while link_host_in isolates the host and accepts exact
 * names alone. clean_import_title works in a fixed order: bracketed video words go first, then the
 * title is split at a separator, and the cleaned channel name stands in as artist when there is
 * none. Progress is written and copied under the mutex inside the record.
 */
#include "online/import.h"

#include <thread>

#include "base/unicode.h"

namespace vorna {
namespace {

// Found as substrings of the lower-cased bracket text, not as whole words: "lyric" also covers
// "Lyrics", and "hd" matches wherever those two letters meet.
constexpr std::string_view video_words[] = {"official",   "video", "audio", "lyric", "visualizer",
                                            "visualiser", "hd",    "4k",    "mv",    "music"};
constexpr std::pair<char, char> bracket_kinds[] = {{'(', ')'}, {'[', ']'}};
// Listed by priority, not by place in the title: "A | B - C" splits at " - " into "A | B" and "C".
// The spaces keep a hyphen inside a word from splitting it.
constexpr std::string_view title_separators[] = {" - ", " \u2013 ", " \u2014 ", " | "};

// The loops also remove repeated endings, so "XVEVOVEVO" gives "X". The order matters: "XVEVO -
// Topic" loses both endings, while "X - TopicVEVO" loses only the last. Both comparisons are
// case-sensitive.
std::string clean_channel(std::string_view channel) {
    channel = trim_white_space(channel);
    while (channel.ends_with(" - Topic"))
        channel.remove_suffix(8);
    while (channel.ends_with("VEVO"))
        channel.remove_suffix(4);
    return std::string(trim_white_space(channel));
}

bool holds_video_word(std::string_view inside) {
    const std::string lower = lowercase_text(inside);
    for (std::string_view word : video_words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// Drops, for each bracket kind, the leading groups that name the video rather than the song; the
// first group of a kind without a video word ends the search for that kind.
void drop_video_groups(std::string& title) {
    for (auto [open, close] : bracket_kinds) {
        for (;;) {
            // Each pass searches from the front again, and a pass that goes on has erased at least
            // the two brackets, so the loop ends. In "Song (Official Video) (Live) (Lyrics)" the
            // first group goes, "(Live)" stops the search, and "(Lyrics)" stays.
            const size_t o = title.find(open);
            if (o == std::string::npos)
                break;
            const size_t c = title.find(close, o + 1);
            if (c == std::string::npos)
                break;
            if (!holds_video_word(std::string_view(title).substr(o + 1, c - o - 1)))
                break;
            title.erase(o, c - o + 1);
        }
    }
}

std::string ascii_lower_copy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string_view import_kind_name(ImportLinkKind kind) {
    switch (kind) {
    case ImportLinkKind::YouTube: return "YouTube";
    case ImportLinkKind::Spotify: return "Spotify";
    case ImportLinkKind::SoundCloud: return "SoundCloud";
    case ImportLinkKind::ShareCode: break;
    }
    return "share code";
}

ImportProgressCopy copy_progress(ImportProgress& progress) {
    // One lock covers all three fields, so the copy never mixes the text of one update with the
    // counts of another.
    std::lock_guard lock(progress.mutex);
    return {progress.text, progress.done, progress.total};
}

void import_progress(ImportProgress& progress, std::string_view text, uint64_t done, uint64_t total) {
    std::lock_guard lock(progress.mutex);
    progress.text.assign(text);
    progress.done = done;
    progress.total = total;
}

std::optional<std::string_view> text_between(std::string_view text, std::string_view start, std::string_view end) {
    const size_t s = text.find(start);
    if (s == std::string_view::npos)
        return std::nullopt;
    // The end is searched for past the start marker, so equal markers work: "a=b=c" between "="
    // and "=" gives "b". The result is a view into text and must not outlive it.
    const size_t from = s + start.size();
    const size_t e = text.find(end, from);
    if (e == std::string_view::npos)
        return std::nullopt;
    return text.substr(from, e - from);
}

Result<ImportLinkKind> import_link_kind(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    // Tested before lower-casing, because the prefix must match exactly, and before the services,
    // so that a code that happens to contain an address remains a code.
    if (trimmed.size() >= 7 && trimmed.starts_with("vorna1:"))
        return ImportLinkKind::ShareCode;
    const std::string lower = lowercase_text(trimmed);
    if (lower.find("youtube.com/") != std::string::npos || lower.find("youtu.be/") != std::string::npos)
        return ImportLinkKind::YouTube;
    if (lower.find("spotify.com/") != std::string::npos)
        return ImportLinkKind::Spotify;
    if (lower.find("soundcloud.com/") != std::string::npos)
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
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // An @ would put a user part before the real host, and some URL readers take a backslash for a
    // slash; either leaves the host ambiguous, so the link is refused.
    if (host.find('@') != std::string_view::npos || host.find('\\') != std::string_view::npos)
        return std::nullopt;
    if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        for (char c : port)
            if (c < '0' || c > '9')
                return std::nullopt;
        host = host.substr(0, colon);
    }
    // The whole host must be equal, so a subdomain counts only when it is listed itself. The link
    // was lower-cased above, so entries in hosts must be lower case to match.
    for (std::string_view h : hosts)
        if (host == h)
            return std::string(host);
    return std::nullopt;
}

std::optional<std::string> web_link_only(std::optional<std::string> link) {
    if (!link)
        return std::nullopt;
    // Eight bytes cover the longer of the two prefixes, and substr accepts a shorter link. Only
    // this copy is lower-cased; the link is returned with its case intact.
    const std::string lower = ascii_lower_copy(std::string_view(*link).substr(0, 8));
    if (lower.starts_with("https://") || lower.starts_with("http://"))
        return link;
    return std::nullopt;
}

void ImportEnv::pause(std::chrono::milliseconds d) const {
    if (sleep)
        sleep(d);
    else
        std::this_thread::sleep_for(d);
}

std::pair<std::string, std::string> clean_import_title(std::string_view title, std::string_view channel) {
    std::string work = to_valid_utf8(title);
    drop_video_groups(work);
    std::string joined = join_words(work);
    for (std::string_view sep : title_separators) {
        const size_t at = joined.find(sep);
        if (at == std::string::npos)
            continue;
        const std::string_view whole = joined;
        // Splits at the first occurrence, so "A - B - C" gives "A" and "B - C". Sizes are in
        // bytes: the en dash takes three in UTF-8, which makes its separator five long.
        return {std::string(trim_white_space(whole.substr(0, at))),
                std::string(trim_white_space(whole.substr(at + sep.size())))};
    }
    return {clean_channel(to_valid_utf8(channel)), std::move(joined)};
}

} // namespace vorna
