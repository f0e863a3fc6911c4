// Pages: equality, text form, cache keys and the page of a recent visit.
#include "app/pages/page.h"

#include <array>

#include <fmt/format.h>

#include "app/start/switches.h"
#include "widgets/card_grid.h"

namespace vorna {

namespace {

// Indexed by the numeric value of Page::Kind, so the order must follow the enum. A list that is
// too short still compiles and leaves empty names at the end.
constexpr std::array<std::string_view, Page::kind_count> kind_names = {
    "Home",     "Charts", "Search",   "Liked",   "LikedAlbums", "LikedPlaylists", "FollowedArtists",
    "Recent",   "Queue",  "Playlist", "Album",   "Artist",      "Local",          "LocalFiles",
    "Settings", "Mix",    "Song",     "Profile", "Lyrics",      "Diagnostics",    "Public",
    "User",
};

// Escapes so that the text form of two different texts never agrees.
void append_debug_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (u < 0x20 || u == 0x7f)
                out += fmt::format("\\u{{{:x}}}", u);
            else
                out += c;
        }
    }
    out += '"';
}

} // namespace

// Decides for which kinds `text` counts. Equality, the debug text and its parser all rely on it,
// so a new kind that carries text has to be listed here or two different pages of it would compare
// equal.
bool page_has_text(Page::Kind kind) {
    switch (kind) {
    case Page::Kind::Search:
    case Page::Kind::Playlist:
    case Page::Kind::Album:
    case Page::Kind::Artist:
    case Page::Kind::Mix:
    case Page::Kind::Song:
    case Page::Kind::Public:
    case Page::Kind::User:
        return true;
    default:
        return false;
    }
}

bool Page::operator==(const Page& other) const {
    if (kind != other.kind)
        return false;
    // `index` counts for Local alone, and leftover text in a kind without text is ignored.
    if (kind == Kind::Local)
        return index == other.index;
    return !page_has_text(kind) || text == other.text;
}

std::string_view page_kind_name(Page::Kind kind) {
    const auto i = static_cast<size_t>(kind);
    // A value outside the enum gives "?" instead of reading past the array.
    return i < kind_names.size() ? kind_names[i] : std::string_view("?");
}

std::string page_debug_text(const Page& page) {
    std::string out(page_kind_name(page.kind));
    if (page.kind == Page::Kind::Local) {
        out += fmt::format("({})", page.index);
    } else if (page_has_text(page.kind)) {
        // The 4 covers two brackets and two quotes; escapes can still make the string grow
        // further.
        out.reserve(out.size() + page.text.size() + 4);
        out += '(';
        append_debug_string(out, page.text);
        out += ')';
    }
    return out;
}

// An empty text is not a number, so callers need no test of their own for it.
bool all_ascii_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<uint64_t> read_catalog_number(std::string_view text) {
    // One leading plus is accepted: "+5" gives 5, while "+" and "++5" give none.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (!all_ascii_digits(text))
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the value can't wrap. With 1844674407370955161 read so far,
        // a next digit 5 just reaches UINT64_MAX and passes, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<uint64_t> song_catalog_number(std::string_view song_id) {
    if (!song_id.starts_with("dz:"))
        return std::nullopt;
    return read_catalog_number(song_id.substr(3));
}

// The prefix keeps kinds apart that share an id, so album 5 and artist 5 get different keys. Kinds
// that end in the default branch have no key, and callers must expect none.
std::optional<std::string> page_cache_key(const Page& page, uint32_t chart_genre) {
    using K = Page::Kind;
    switch (page.kind) {
    case K::Home:
        return std::string("home");
    case K::Charts:
        // The genre is part of the key, so the charts of two genres don't replace each other.
        return fmt::format("charts:{}", chart_genre);
    case K::Search:
        return "search:" + page.text;
    case K::Playlist:
        return "playlist:" + page.text;
    case K::Album:
        return "album:" + page.text;
    case K::Artist:
        return "artist:" + page.text;
    case K::Mix:
        return "mix:" + page.text;
    case K::Public:
        return "public:" + page.text;
    case K::User:
        return "user:" + page.text;
    case K::Song: {
        std::string_view rest = page.text;
        if (!rest.starts_with("dz:"))
            return std::nullopt;
        // Repeated prefixes are stripped for the digit test only; the key keeps the full text, so
        // "dz:dz:12" gives "song:dz:dz:12". A bare "dz:" leaves nothing and gets no key.
        while (rest.starts_with("dz:"))
            rest.remove_prefix(3);
        if (!all_ascii_digits(rest))
            return std::nullopt;
        return "song:" + page.text;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Page> page_for_visit(const Place& place, const std::vector<LocalPlaylist>& playlists) {
    switch (place.kind) {
    case Place::Kind::Album:
        return Page::album(place.value);
    case Place::Kind::Artist:
        return Page::artist(place.value);
    case Place::Kind::Playlist:
        return Page::playlist(place.value);
    case Place::Kind::Mix:
        return Page::mix(place.value);
    case Place::Kind::Liked:
        return Page(Page::Kind::Liked);
    case Place::Kind::Yours:
        // A visit remembers the playlist by name, but the page needs its position in this list.
        // With two of the same name the first is taken, and a name no longer in the list gives no
        // page.
        for (size_t i = 0; i < playlists.size(); ++i)
            if (playlists[i].name == place.value)
                return Page::local(i);
        return std::nullopt;
    }
    return std::nullopt;
}

Page playlist_page(const std::string& id) {
    // "vorna:abc" becomes the public page "abc"; an id without that prefix is kept whole.
    if (id.rfind("vorna:", 0) == 0)
        return Page::public_playlist(id.substr(6));
    return Page::playlist(id);
}

// Differs from page_for_visit only for playlists, where the prefix of the id can lead to a public
// page.
std::optional<Page> page_for_card(const Place& place, const std::vector<LocalPlaylist>& playlists) {
    if (place.kind == Place::Kind::Playlist)
        return playlist_page(place.value);
    return page_for_visit(place, playlists);
}

void carry_out(const CardGridOutcome& o, const CardGridActions& app,
               const std::vector<LocalPlaylist>& playlists) {
    // Prefetching is independent of opening: a place that gives no page is skipped here, and the
    // open request below is still handled.
    if (o.prefetch && app.prefetch_page)
        if (auto page = page_for_card(*o.prefetch, playlists))
            app.prefetch_page(std::move(*page));
    if (o.open) {
        auto page = page_for_card(*o.open, playlists);
        if (!page)
            return;
        // A play request without an open_and_play callback does nothing; it doesn't fall back to
        // plain navigation.
        if (o.play && app.open_and_play)
            app.open_and_play(std::move(*page));
        else if (!o.play && app.navigate)
            app.navigate(std::move(*page));
    }
}

Page page_of_start_switch(const StartSwitch& sw) {
    using S = StartSwitch::Page;
    switch (sw.page) {
    case S::Home:
        return Page(Page::Kind::Home);
    case S::Liked:
        return Page(Page::Kind::Liked);
    case S::LikedAlbums:
        return Page(Page::Kind::LikedAlbums);
    case S::Recent:
        return Page(Page::Kind::Recent);
    case S::Queue:
        return Page(Page::Kind::Queue);
    case S::Settings:
        return Page(Page::Kind::Settings);
    case S::Search:
        return Page::search(sw.text);
    case S::Artist:
        return Page::artist(sw.text);
    case S::Public:
        return Page::public_playlist(sw.text);
    case S::User:
        return Page::user(sw.text);
    case S::Local:
        return Page::local(sw.playlist);
    }
    // Reached only by a value that matches no case above, which then opens Home.
    return Page(Page::Kind::Home);
}

} // namespace vorna
