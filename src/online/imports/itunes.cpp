// The iTunes cover look-up.
#include "online/imports/itunes.h"

#include "base/json_reader.h"
#include "base/text.h"
#include "net/net.h"
#include "online/imports/import.h"

namespace vorna {
using json::Field;
using json::Reader;
using json::Record;

namespace {

// Finds a cover link for a song with one web search. itunes_cover_lookup builds the address,
// fetches it, parses the reply and lets itunes_pick_cover choose; a failure on the way becomes
// none, so the caller gets no error text. Building, parsing and picking share no state and make no
// request themselves. Titles are cut at their featuring marker both for the search and for the
// comparison, so guest names do not decide a match.
struct ItunesReply {
    std::vector<ItunesItem> results;
};

bool read_artwork(Reader& r, ItunesItem& item) {
    return json::read_optional(r, item.artwork, [](Reader& rr, std::string& v) { return rr.read(v); });
}

constexpr Field<ItunesItem> item_fields[] = {
    {"artistName", [](Reader& r, ItunesItem& i) { return r.read(i.artist_name); }},
    {"trackName", [](Reader& r, ItunesItem& i) { return r.read(i.track_name); }},
    {"artworkUrl100", &read_artwork},
};
constexpr Record<ItunesItem> item_record{"struct Item", item_fields};

bool read_item(Reader& r, ItunesItem& item) {
    return json::read_record(r, item_record, item);
}

// The search asks for this many results; a reply may hold more, which are read but not kept.
constexpr size_t results_asked = 8;

constexpr Field<ItunesReply> reply_fields[] = {
    {"results",
     [](Reader& r, ItunesReply& rep) {
         rep.results.clear();
         return r.read_array([&](Reader& rr) {
             ItunesItem item;
             if (!read_item(rr, item))
                 return false;
             // The read above also runs for the ninth result and later ones, so a malformed one
             // still returns false; only the storing stops at eight.
             if (rep.results.size() < results_asked)
                 rep.results.push_back(std::move(item));
             return true;
         });
     }},
};
constexpr Record<ItunesReply> reply_record{"struct Reply", reply_fields};

// True when one key lies inside the other, in either direction: "song" and "songlive" fit both
// ways round. An empty string lies inside every string, so callers must rule out empty keys first.
bool either_contains(const std::string& a, const std::string& b) {
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

} // namespace

std::string itunes_search_url(std::string_view artist, std::string_view title) {
    std::string term(artist);
    term += ' ';
    term += cut_at_feat_marker(title);
    return std::string(itunes_base) + "/search?term=" + url_encode(term) +
           "&entity=song&limit=" + std::to_string(results_asked);
}

Result<std::vector<ItunesItem>> parse_itunes_reply(std::string_view body) {
    ItunesReply reply;
    auto read = json::read_text(body, [&](Reader& r) { return json::read_record(r, reply_record, reply); });
    if (!read)
        return fail(std::move(read.error()));
    return std::move(reply.results);
}

std::optional<std::string> itunes_pick_cover(const std::vector<ItunesItem>& items, std::string_view artist,
                                             std::string_view title) {
    const std::string want_title = match_key(cut_at_feat_marker(title));
    const std::string want_artist = match_key(artist);
    // Without a title key every result would fit, so there is no cover. An empty artist key is
    // allowed and leaves the title to decide alone.
    if (want_title.empty())
        return std::nullopt;
    for (const ItunesItem& item : items) {
        const std::string title_key = match_key(cut_at_feat_marker(item.track_name));
        const std::string artist_key = match_key(item.artist_name);
        // An untitled or anonymous result would fit any song: it never does.
        if (title_key.empty() || artist_key.empty())
            continue;
        if (!either_contains(title_key, want_title))
            continue;
        if (!want_artist.empty() && !either_contains(artist_key, want_artist))
            continue;
        auto link = web_link_only(item.artwork);
        if (!link)
            return std::nullopt;
        // The size is written in the link itself: one ending in "/100x100bb.jpg" comes back ending
        // in "/600x600bb.jpg".
        return replace_each(*link, "100x100bb", "600x600bb");
    }
    return std::nullopt;
}

std::optional<std::string> itunes_cover_lookup(const std::string& artist, const std::string& title) {
    auto body = net_get_page(itunes_search_url(artist, title));
    if (!body)
        return std::nullopt;
    auto items = parse_itunes_reply(*body);
    if (!items)
        return std::nullopt;
    return itunes_pick_cover(*items, artist, title);
}

} // namespace vorna
