// The AZLyrics fallback. Pages are read with plain substring searches. Where several "<b>" or
// "<div>" share one end marker, only the first of them is read: the later ones are suffixes of its
// block, so a hostile page of nested openers costs one scan, not one per opener.
#include "online/lyrics/azlyrics.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "net/net.h"
#include "online/youtube/youtube.h"

namespace vorna {

namespace {

// Finds a song's lyrics by guessing its page address from normalised names and believing the page
// only if it states nearly the same names. The look-up takes the title candidates in order, builds
// a key for each, fetches the page, compares the names in its bold texts with the wanted ones, and
// then extracts the longest fitting text block. Tags are removed before entities are decoded
// throughout, so an escaped "<" in the text is not mistaken for a tag. No state is kept between
// calls. The outcome separates "not found" from "failed", because the caller remembers the first
// and retries after the second.
constexpr size_t page_limit = 10485760;
// Applied to keys, not raw names, so case, spaces and punctuation have already gone. "night"
// against "nights" scores about 0.967 and passes.
constexpr double similarity_needed = 0.9;

std::string trimmed(std::string_view s) {
    return std::string(trim_white_space(s));
}

// Decoded up front because the comparison needs indexing by character: in UTF-8 an accented letter
// takes several bytes and would count as several differences.
std::u32string scalars(std::string_view s) {
    std::u32string out;
    size_t pos = 0;
    while (pos < s.size())
        out.push_back(next_char(s, pos));
    return out;
}

// The highest similarity two texts of these lengths could reach.
double similarity_bound(size_t la, size_t lb) {
    if (la == 0 || lb == 0)
        return la == lb ? 1.0 : 0.0;
    const double m = static_cast<double>(std::min(la, lb));
    // Assumes that every character of the shorter text matches with none out of order, and that
    // the common prefix is as long as it can be. Lengths 10 and 4 give j = (0.4 + 1 + 1) / 3 = 0.8
    // and a bound of 0.8 + 0.2 * 0.4 = 0.88, so such a pair is refused without comparing it. The
    // bound must not fall below the real score, or good matches would be lost.
    const double j = (m / static_cast<double>(la) + m / static_cast<double>(lb) + 1.0) / 3.0;
    const double l = static_cast<double>(std::min<size_t>(4, std::min(la, lb)));
    return j + (1.0 - j) * 0.1 * l;
}

bool similar(std::string_view a, std::string_view b) {
    // Cheap length check first: a page's 10 MiB "name" is never compared character by character.
    if (similarity_bound(char_count(a), char_count(b)) < similarity_needed)
        return false;
    return jaro_winkler(a, b) >= similarity_needed;
}

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Latin-1 letters folded to their base; none for the rest.
const char* fold_latin1(char32_t c) {
    switch (c) {
    case U'À':
    case U'Á':
    case U'Â':
    case U'Ã':
    case U'Ä':
    case U'Å':
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
    case U'ä':
    case U'å':
        return "a";
    case U'Ç':
    case U'ç':
        return "c";
    case U'È':
    case U'É':
    case U'Ê':
    case U'Ë':
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
        return "e";
    case U'Ì':
    case U'Í':
    case U'Î':
    case U'Ï':
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
        return "i";
    case U'Ñ':
    case U'ñ':
        return "n";
    case U'Ò':
    case U'Ó':
    case U'Ô':
    case U'Õ':
    case U'Ö':
    case U'Ø':
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
    case U'ö':
    case U'ø':
        return "o";
    case U'Ù':
    case U'Ú':
    case U'Û':
    case U'Ü':
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
        return "u";
    case U'Ý':
    case U'ý':
    case U'ÿ':
        return "y";
    case U'ß':
        return "ss";
    default:
        return nullptr;
    }
}

struct Entity {
    std::string_view name;
    const char* text;
};
// Names are compared exactly, case included. Curly quotes and the no-break space become their
// plain ASCII forms here, but a numeric reference keeps its character: "&rsquo;" gives ' while
// "&#8217;" gives U+2019.
constexpr Entity entities[] = {
    {"lt", "<"},         {"gt", ">"},         {"amp", "&"},         {"quot", "\""},  {"apos", "'"},
    {"nbsp", " "},       {"rsquo", "'"},      {"lsquo", "'"},       {"rdquo", "\""}, {"ldquo", "\""},
    {"ndash", "\u2013"}, {"mdash", "\u2014"}, {"hellip", "\u2026"},
};

// The value of "#x..." or "#..." when it is a number written in full; none otherwise.
std::optional<uint64_t> numeric_reference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits = digits.substr(1);
    }
    if (digits.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d); // at most 8 digits: no overflow
    }
    return v;
}

// A block of a "<div>" turned into text (tags dropped, br as line breaks), before entities.
std::string block_text(std::string_view block) {
    std::string out;
    size_t i = 0;
    while (i < block.size()) {
        size_t lt = block.find('<', i);
        std::string_view plain =
            block.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i);
        // Line breaks of the page source are dropped, since the br tag is what breaks a line:
        // "one<br>" followed by a newline and "two" gives one break, not two.
        for (char c : plain)
            if (c != '\r' && c != '\n')
                out += c;
        if (lt == std::string_view::npos)
            break;
        // Comments need their own end marker, as a ">" inside one would otherwise end it early and
        // let the remainder through as lyrics. An unclosed comment or tag drops the rest of the
        // block but keeps the text gathered so far.
        if (block.substr(lt, 4) == "<!--") {
            size_t end = block.find("-->", lt + 4);
            if (end == std::string_view::npos)
                break;
            i = end + 3;
            continue;
        }
        size_t gt = block.find('>', lt + 1);
        if (gt == std::string_view::npos)
            break;
        std::string_view tag = block.substr(lt, gt - lt + 1);
        // Looks at the first two letters of the tag name alone, so "<br>", "<br/>" and "<BR />"
        // all count.
        if (tag.size() >= 3 && (tag[1] == 'b' || tag[1] == 'B') && (tag[2] == 'r' || tag[2] == 'R'))
            out += '\n';
        i = gt + 1;
    }
    return out;
}

// Trimmed lines, blank runs made one blank line, none at either end.
std::string tidy_lines(std::string_view text, size_t& non_empty) {
    std::string out;
    non_empty = 0;
    bool pending_blank = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trim_white_space(line);
        if (line.empty()) {
            pending_blank = non_empty > 0;
        } else {
            if (non_empty > 0)
                out += pending_blank ? "\n\n" : "\n";
            out += line;
            ++non_empty;
            pending_blank = false;
        }
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// Blank lines between verses are counted too. The extra one stands for the last line, which has no
// line break after it in tidied text.
size_t line_count(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void quote_into(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

std::string page_title(std::string_view page) {
    size_t open = page.find("<title>");
    if (open == std::string_view::npos)
        return "(none)";
    size_t close = page.find("</title>", open + 7);
    if (close == std::string_view::npos)
        return "(none)";
    return decode_html_entities(trim_white_space(page.substr(open + 7, close - open - 7)));
}

} // namespace

// The result holds nothing but a-z and 0-9, so it can go into an address without encoding. "Señor
// & Él" becomes "senorandel". Characters with no rule are dropped, so a name written wholly in
// another script gives an empty key, which callers must check for.
std::string azlyrics_key(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_char(text, pos);
        if (c == U'&') {
            out += "and";
        } else if (const char* f = fold_latin1(c)) {
            out += f;
        } else if (c < 0x80 && is_ascii_alnum(static_cast<unsigned char>(c))) {
            char b = static_cast<char>(c);
            out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        }
    }
    return out;
}

std::string azlyrics_artist_key(std::string_view text) {
    std::string_view t = trim_white_space(text);
    // The article goes only when something follows it: "The Who" becomes "who", while a bare "The"
    // stays. The space is part of the test, so "Theory" is untouched. Page and song names both
    // pass through here, so an article present on one side alone does not spoil the match.
    if (t.size() > 4) {
        std::string head(t.substr(0, 4));
        for (char& c : head)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (head == "the ")
            t = t.substr(4);
    }
    return azlyrics_key(t);
}

// Scores from 0 to 1: the share of matched characters and their order, then a bonus for a common
// start. For "martha" and "marhta" all 6 characters match and two stand out of order, so the base
// is (1 + 1 + 5/6) / 3 = 0.944; the 3 common first letters lift it to about 0.961.
double jaro_winkler(std::string_view a_text, std::string_view b_text) {
    const std::u32string a = scalars(a_text);
    const std::u32string b = scalars(b_text);
    if (a.empty() || b.empty())
        return a.empty() && b.empty() ? 1.0 : 0.0;
    const size_t longest = std::max(a.size(), b.size());
    // The test avoids wrapping below zero when the longer text has a single character.
    const size_t w = longest / 2 >= 1 ? longest / 2 - 1 : 0;
    // Each character of a takes the first free equal character of b in its window. The positions of
    // each character in b, in order, are taken front to back, and the window's start only moves on,
    // so one cursor per character finds that first free one: no window is searched, which for two
    // long texts would cost the product of their lengths.
    std::vector<uint32_t> by_char(b.size());
    for (size_t j = 0; j < b.size(); ++j)
        by_char[j] = static_cast<uint32_t>(j);
    // The sort must be stable: equal characters have to stay in rising position, since the cursors
    // take them front to back.
    std::stable_sort(by_char.begin(), by_char.end(), [&](uint32_t x, uint32_t y) { return b[x] < b[y]; });
    std::vector<uint32_t> cursor(b.size()); // per group's first index in by_char: its next free place
    for (size_t k = 0; k < b.size(); ++k)
        cursor[k] = static_cast<uint32_t>(k);
    std::vector<bool> a_hit(a.size()), b_hit(b.size());
    size_t m = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Finds the start of this character's group by binary search; that index also names the
        // group's cursor.
        const auto group = std::lower_bound(by_char.begin(), by_char.end(), a[i],
                                            [&](uint32_t x, char32_t c) { return b[x] < c; });
        if (group == by_char.end() || b[*group] != a[i])
            continue;
        const size_t first = static_cast<size_t>(group - by_char.begin());
        const size_t lo = i >= w ? i - w : 0;
        const size_t hi = std::min(b.size(), i + w + 1);
        uint32_t& k = cursor[first];
        // Places before the window can be passed for good, because `lo` does not fall as i grows.
        // The character is compared again at each step to keep the cursor from running into the
        // next group.
        while (k < b.size() && b[by_char[k]] == a[i] && by_char[k] < lo)
            ++k;
        // A place beyond the window leaves the cursor where it is, since a later character of `a`
        // may still reach it.
        if (k < b.size() && b[by_char[k]] == a[i] && by_char[k] < hi) {
            a_hit[i] = b_hit[by_char[k]] = true;
            ++m;
            ++k;
        }
    }
    if (m == 0)
        return 0.0;
    size_t differ = 0;
    // Pairs the matched characters of both texts in order. Each match set one flag on both sides,
    // so for every hit in `a` there is one left in `b` and the inner loop needs no end check.
    for (size_t i = 0, j = 0; i < a.size(); ++i) {
        if (!a_hit[i])
            continue;
        while (!b_hit[j])
            ++j;
        if (a[i] != b[j])
            ++differ;
        ++j;
    }
    const double t = static_cast<double>(differ) * 0.5;
    const double md = static_cast<double>(m);
    const double jaro =
        (md / static_cast<double>(a.size()) + md / static_cast<double>(b.size()) + (md - t) / md) / 3.0;
    size_t l = 0;
    // The bonus counts equal characters from the very start, at most 4, whatever the window
    // matched.
    while (l < 4 && l < a.size() && l < b.size() && a[l] == b[l])
        ++l;
    return jaro + (1.0 - jaro) * 0.1 * static_cast<double>(l);
}

bool azlyrics_names_match(std::string_view page_artist, std::string_view page_title,
                          std::string_view song_artist, std::string_view candidate_title) {
    // Both names must pass on their own; a perfect title does not make up for a different artist.
    if (!similar(azlyrics_artist_key(page_artist), azlyrics_artist_key(song_artist)))
        return false;
    return similar(azlyrics_key(page_title), azlyrics_key(candidate_title));
}

// Works in one pass and does not read its own output again, so "&amp;lt;" becomes the text "&lt;"
// and not "<".
std::string decode_html_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        // The ";" must lie within 10 bytes, so the search never runs far.
        std::string_view window = text.substr(amp + 1, 10);
        size_t semi = window.find(';');
        bool done = false;
        if (semi != std::string_view::npos && semi >= 2) {
            std::string_view name = window.substr(0, semi);
            for (const Entity& e : entities)
                if (e.name == name) {
                    out += e.text;
                    done = true;
                    break;
                }
            if (!done) {
                if (auto v = numeric_reference(name)) {
                    if (*v == 0) {
                        append_utf8(out, replacement_char); // a NUL would cut the line when drawn
                        done = true;
                    } else if (*v <= 0x10FFFF && !(*v >= 0xD800 && *v <= 0xDFFF)) {
                        append_utf8(out, static_cast<char32_t>(*v));
                        done = true;
                    }
                }
            }
            if (done) {
                i = amp + 1 + semi + 1;
                continue;
            }
        }
        // Only the "&" is passed over, not the text up to the semicolon, so a real entity right
        // behind is still found: "&foo&amp;" gives "&foo&".
        out += '&';
        i = amp + 1;
    }
    return out;
}

// `bold_at` is the index of the "<b>" itself. Nested tags vanish without leaving a space, and an
// unclosed one cuts the text there. None means that no end marker follows.
std::optional<std::string> bold_text(std::string_view page, size_t bold_at) {
    const size_t from = bold_at + 3;
    size_t close = page.find("</b>", std::min(from, page.size()));
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view inner = page.substr(from, close - from);
    std::string kept;
    size_t i = 0;
    while (i < inner.size()) {
        size_t lt = inner.find('<', i);
        kept.append(inner.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
        if (lt == std::string_view::npos)
            break;
        size_t gt = inner.find('>', lt + 1);
        if (gt == std::string_view::npos)
            break;
        i = gt + 1;
    }
    return trimmed(decode_html_entities(kept));
}

// Depends on the order of the page: the first bold text ending in " Lyrics" names the artist, and
// the first quoted one after it the title. Bold texts "Some Band Lyrics" and "\"Some Song\"" give
// Some Band and Some Song. A quoted text ahead of the artist is ignored.
std::optional<std::pair<std::string, std::string>> page_song_names(std::string_view page) {
    std::optional<std::string> artist;
    size_t at = page.find("<b>");
    while (at != std::string_view::npos) {
        const size_t close = page.find("</b>", at + 3);
        if (close == std::string_view::npos)
            return std::nullopt; // no later "<b>" has an end either
        if (auto text = bold_text(page, at)) {
            if (!artist) {
                const std::string_view ending = " Lyrics";
                if (text->size() >= 7 && text->ends_with(ending))
                    artist = trimmed(std::string_view(*text).substr(0, text->size() - ending.size()));
            } else if (text->size() >= 3 && text->front() == '"' && text->back() == '"') {
                std::string_view t = *text;
                while (!t.empty() && t.front() == '"')
                    t.remove_prefix(1);
                while (!t.empty() && t.back() == '"')
                    t.remove_suffix(1);
                return std::make_pair(std::move(*artist), trimmed(t));
            }
        }
        // Every "<b>" before this end marker lies inside the block just read: go past it.
        at = page.find("<b>", close + 4);
    }
    return std::nullopt;
}

// Considers openers without attributes only, so "<div class=...>" does not start a block. Of the
// blocks with at least 4 text lines and 60 bytes the longest wins, and the first one on a tie; the
// limits keep short page furniture out.
std::optional<std::string> azlyrics_lyrics_text(std::string_view page) {
    std::optional<std::string> best;
    size_t at = page.find("<div>");
    while (at != std::string_view::npos) {
        size_t close = page.find("</div>", at + 5);
        if (close == std::string_view::npos)
            break; // no later "<div>" is closed either
        size_t non_empty = 0;
        // Entities are decoded before the lines are tidied, so a line holding just "&nbsp;"
        // becomes a space and counts as blank.
        std::string text =
            tidy_lines(decode_html_entities(block_text(page.substr(at + 5, close - at - 5))), non_empty);
        if (non_empty >= 4 && text.size() >= 60 && (!best || text.size() > best->size()))
            best = std::move(text);
        // The "<div>"s before this end marker share it; the first of them was read.
        at = page.find("<div>", close + 6);
    }
    return best;
}

std::string page_names_text(const std::optional<std::pair<std::string, std::string>>& names) {
    if (!names)
        return "None";
    std::string out = "Some((";
    quote_into(out, names->first);
    out += ", ";
    quote_into(out, names->second);
    out += "))";
    return out;
}

// Ordered by preference, as the look-up stops at the first page that fits: the cut title, the
// whole title if it differs, then the cut title up to its first bracket or dash. "Night Drive
// (Live) - 2011" also yields "Night Drive". The separators start with a space, so the hyphen in
// "Re-Entry" does not cut.
std::vector<std::string> azlyrics_title_candidates(std::string_view title) {
    std::vector<std::string> out;
    const std::string cut = trimmed(cut_at_feat_marker(title));
    if (!cut.empty())
        out.push_back(cut);
    const std::string whole = trimmed(title);
    if (!whole.empty() && whole != cut)
        out.push_back(whole);
    size_t earliest = std::string::npos;
    for (std::string_view sep : {" (", " [", " - "})
        earliest = std::min(earliest, cut.find(sep));
    if (earliest != std::string::npos) {
        std::string shorter = trimmed(std::string_view(cut).substr(0, earliest));
        if (!shorter.empty() && std::find(out.begin(), out.end(), shorter) == out.end())
            out.push_back(std::move(shorter));
    }
    return out;
}

AzOutcome azlyrics_lookup(const Track& song) {
    lyrics_debug_log("AZLyrics: fallback attempt");
    const std::string artist = trimmed(song.artist.name);
    if (artist.empty() || trim_white_space(song.title).empty()) {
        lyrics_debug_log("AZLyrics: fallback failed, no confident match");
        return AzNotFound{};
    }
    // Stays "not found" through missing and rejected pages. The caller saves that answer and
    // trusts it for a week, so a request or read failure must replace it with AzFailed, which is
    // not saved.
    AzOutcome outcome = AzNotFound{};
    std::vector<std::string> tried;
    for (const std::string& candidate : azlyrics_title_candidates(song.title)) {
        const std::string artist_key = azlyrics_artist_key(artist);
        const std::string title_key = azlyrics_key(candidate);
        // An empty key would give an address that names no artist or song, so the candidate is
        // dropped without a request.
        if (artist_key.empty() || title_key.empty())
            continue;
        const std::string url = std::string(azlyrics_base) + "/" + artist_key + "/" + title_key + ".html";
        // Different candidates can share an address, since the key loses punctuation: "Go - ?" and
        // "Go" both become "go".
        if (std::find(tried.begin(), tried.end(), url) != tried.end())
            continue;
        tried.push_back(url);
        lyrics_debug_log("AZLyrics: GET " + url);
        Request req;
        req.url = url;
        auto resp = api_agent().send(req);
        if (!resp) {
            // A missing page says something about this candidate alone, so the next one is tried.
            // Other failures end the loop.
            if (resp.error().kind == NetError::Kind::Status && resp.error().status == 404) {
                lyrics_debug_log("AZLyrics:   HTTP 404 (no page at this address)");
                continue;
            }
            std::string detail =
                resp.error().detail.empty() ? net_error_text(resp.error()) : resp.error().detail;
            lyrics_debug_log("AZLyrics:   request failed: " + detail);
            outcome = AzFailed{net_error_text(resp.error())};
            break;
        }
        auto body = resp->read_all(page_limit);
        // Joins the two ways a body can be unusable. While it is set the body must not be touched:
        // it may hold an error instead of a page, which is why the log line below checks it first.
        std::optional<std::string> read_error;
        if (!body)
            read_error = body.error().detail.empty() ? net_error_text(body.error()) : body.error().detail;
        else if (!is_valid_utf8(*body))
            read_error = "the page is not valid UTF-8";
        const std::string title = read_error ? "(none)" : page_title(*body);
        lyrics_debug_log("AZLyrics:   HTTP " + std::to_string(resp->status()) + ", " +
                         std::to_string(read_error ? 0 : body->size()) + " bytes, page title: " + title);
        if (read_error) {
            outcome = AzFailed{"Couldn't read the lyrics page (" + *read_error + ")"};
            break;
        }
        auto names = page_song_names(*body);
        lyrics_debug_log("AZLyrics:   page says: " + page_names_text(names));
        // Compared with the candidate that built the address, not the full title; otherwise a page
        // found through a shortened title would be refused for lacking the rest.
        const bool names_ok = names && azlyrics_names_match(names->first, names->second, artist, candidate);
        std::optional<std::string> text = names_ok ? azlyrics_lyrics_text(*body) : std::nullopt;
        if (names_ok && text) {
            lyrics_debug_log("AZLyrics:   matched " + url + ", " + std::to_string(line_count(*text)) +
                             " lines extracted");
            Lyrics found;
            found.plain = std::move(*text);
            outcome = std::move(found);
            break;
        }
        // Serves the log alone: after a name mismatch the text is extracted just to report whether
        // the page had any, and the outcome does not change.
        const bool has_text = text.has_value() || (!names_ok && azlyrics_lyrics_text(*body).has_value());
        lyrics_debug_log(std::string("AZLyrics:   rejected (names match: ") + (names_ok ? "true" : "false") +
                         ", lyrics found: " + (has_text ? "true" : "false") + ")");
    }
    // The success line reads `plain` unchecked, which holds because the loop sets it on the Lyrics
    // it returns.
    if (auto* f = std::get_if<AzFailed>(&outcome))
        lyrics_debug_log("AZLyrics: fallback failed, error: " + f->text);
    else if (auto* l = std::get_if<Lyrics>(&outcome))
        lyrics_debug_log("AZLyrics: fallback succeeded, " + std::to_string(line_count(*l->plain)) + " lines");
    else
        lyrics_debug_log("AZLyrics: fallback failed, no confident match");
    return outcome;
}

} // namespace vorna
