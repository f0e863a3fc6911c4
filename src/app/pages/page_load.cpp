// The page-data cache's records, the home page's seeds and the program's own loader table.
#include "app/pages/page_load.h"

#include <algorithm>
#include <unordered_set>

#include "online/deezer/deezer_pages.h"
#include "online/pages/accounts_pages.h"
#include "online/recs/taste.h"
#include "online/search/search.h"

namespace vorna {

// Borrows from the box the entry holds: once the entry is replaced, the pointer lasts only while
// some other PageDataBox still shares that data. A Loading or Failed entry gives null through
// get_if.
const PageData* PageEntry::data() const {
    const auto* ready = std::get_if<Ready>(&state);
    return ready ? ready->data.get() : nullptr;
}

const std::string* PageEntry::error() const {
    const auto* failed = std::get_if<Failed>(&state);
    return failed ? &failed->text : nullptr;
}

// Works from its arguments alone, with the clock passed in as `now`, so equal inputs give equal
// seeds. Artists are settled first, because the song step leaves out the artists already chosen.
HomeSeeds home_seeds(const Saved& saved, const std::vector<size_t>& played_order, uint64_t now) {
    HomeSeeds seeds;
    // Captures `seeds` by reference, so it sees artists added since it was made. The list never
    // exceeds two, so a plain scan is enough.
    auto is_seed = [&seeds](const std::string& id) {
        for (const auto& [seed_id, name] : seeds.artists)
            if (seed_id == id)
                return true;
        return false;
    };

    for (const size_t i : played_order) {
        if (seeds.artists.size() >= 2)
            break;
        // The indices come from the caller, and one past the end of played_artists is skipped, not
        // read.
        if (i >= saved.played_artists.size())
            continue;
        const Visit& visit = saved.played_artists[i];
        // An artist visit may hold a name instead of a catalogue id. Only a non-empty run of
        // digits passes, so a visit stored under a name never becomes a seed.
        if (visit.place.kind == Place::Kind::Artist && all_ascii_digits(visit.place.value) &&
            !is_seed(visit.place.value))
            seeds.artists.emplace_back(visit.place.value, visit.title);
    }

    // A start that moves on by one followed artist each day.
    const auto& followed = saved.followed_artists;
    // The empty check also keeps the modulo below from dividing by zero.
    if (seeds.artists.size() < 2 && !followed.empty()) {
        // `now` counts seconds, so this is the day number modulo the list's length. With now =
        // 172805 and five followed artists, the day is 2 and the walk goes 2, 3, 4, 0, 1, meeting
        // each artist at most once.
        const size_t start = static_cast<size_t>((now / 86400) % followed.size());
        for (size_t n = 0; n < followed.size() && seeds.artists.size() < 2; ++n) {
            const ArtistInfo& artist = followed[(start + n) % followed.size()];
            if (all_ascii_digits(artist.id) && !is_seed(artist.id))
                seeds.artists.emplace_back(artist.id, artist.name);
        }
    }

    // Gives each song a different artist: of several recent songs by one artist, the first in the
    // list is taken and the later ones are passed over.
    std::unordered_set<std::string> song_artists;
    for (const Track& song : saved.recent) {
        if (seeds.songs.size() >= 2)
            break;
        const std::string& artist = song.artist.id;
        if (!all_ascii_digits(artist) || is_seed(artist) || song_artists.contains(artist))
            continue;
        song_artists.insert(artist);
        seeds.songs.push_back(song);
    }
    return seeds;
}

namespace {

// Moves a loader's record to the heap as shared, read-only data, or passes its error text on
// unchanged.
PageOutcome boxed(PageResult result) {
    if (!result)
        return fail(std::move(result.error()));
    return std::make_shared<const PageData>(std::move(*result));
}

} // namespace

PageLoaders default_page_loaders() {
    PageLoaders loaders;
    // Does not go through boxed: the ranked results get a shared pointer of their own inside the
    // Search record, which is then boxed as a whole.
    loaders.search = [](std::string text, std::shared_ptr<const TasteProfile> taste) -> PageOutcome {
        // Without a profile yet the search still runs, in the catalogue's own order.
        static const TasteProfile no_taste;
        auto results = rank_search_results(text, taste ? *taste : no_taste);
        if (!results)
            return fail(std::move(results.error()));
        return std::make_shared<const PageData>(
            PageData{PageData::Search{std::make_shared<const CatalogResults>(std::move(*results))}});
    };
    loaders.home = [](HomeSeeds seeds) { return boxed(home_page_loader(std::move(seeds.artists), std::move(seeds.songs))); };
    loaders.charts = [](uint32_t genre) { return boxed(charts_page_loader(genre)); };
    loaders.playlist = [](std::string id) { return boxed(playlist_page_loader(std::move(id))); };
    loaders.album = [](std::string id) { return boxed(album_page_loader(std::move(id))); };
    loaders.artist = [](std::string text) {
        // A page opened by name (an old visit, the history) finds the artist's id first: the name
        // only ever goes into the search's query, never into a path. Texts holding control
        // characters are no artist's name.
        const ArtistNameLookup by_name = [](std::string_view name) -> Result<std::optional<std::string>> {
            // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would
            // be negative there, compare below 0x20 and make the name look like control
            // characters. An empty optional reports "no such artist" as a successful answer, not
            // as an error.
            if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                return std::optional<std::string>();
            return find_catalog_artist(name);
        };
        return boxed(artist_page_loader(std::move(text), by_name));
    };
    loaders.mix = [](std::string id) { return boxed(mix_page_loader(std::move(id))); };
    loaders.song = [](uint64_t number) { return boxed(song_page_loader(number)); };
    loaders.public_playlist = [](std::string id) { return boxed(fetch_public_playlist(std::move(id))); };
    loaders.user = [](std::string name) { return boxed(load_user_page(std::move(name))); };
    return loaders;
}

} // namespace vorna
