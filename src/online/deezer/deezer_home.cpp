// The home page: the overall chart, and shelves of related artists and like songs around the seeds.
#include <deque>

#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_request.h"
#include "online/deezer/deezer_work.h"

namespace vorna {

// A failed look-up arrives as an empty list, which the loader drops as too short.
HomeShelf home_artist_shelf_worker(const std::string& name, const std::string& id) {
    return HomeShelf{HomeShelf::Artists{name, deezer_related_artists(id, 12)}};
}

HomeShelf home_song_shelf_worker(const Track& seed) {
    return HomeShelf{HomeShelf::Songs{seed.title, deezer_artist_fanout(seed)}};
}

// Runs up to four shelf workers while the calling thread fetches the chart, then collects, filters
// and interleaves the shelves. A failed chart fails the whole page; a failed shelf costs only
// itself.
PageResult home_page_loader(std::vector<std::pair<std::string, std::string>> seed_artists,
                            std::vector<Track> seed_songs) {
    const size_t a = std::min<size_t>(2, seed_artists.size());
    const size_t s = std::min<size_t>(2, seed_songs.size());
    std::vector<std::unique_ptr<ScopedWorker<std::optional<HomeShelf>>>> workers;
    // The workers hold references into seed_artists and seed_songs, this function's own
    // parameters, so neither list may be resized or moved while a worker runs.
    for (size_t i = 0; i < a; ++i)
        workers.push_back(std::make_unique<ScopedWorker<std::optional<HomeShelf>>>(
            [&seed = seed_artists[i]]() -> std::optional<HomeShelf> {
                // The seed pair is (id, name) while the worker takes the name first, hence the
                // swap.
                return home_artist_shelf_worker(seed.second, seed.first);
            }));
    for (size_t i = 0; i < s; ++i)
        workers.push_back(std::make_unique<ScopedWorker<std::optional<HomeShelf>>>(
            [&seed = seed_songs[i]]() -> std::optional<HomeShelf> { return home_song_shelf_worker(seed); }));

    auto chart = deezer_get<DzChart>("/chart/0");

    std::deque<HomeShelf> artist_shelves, song_shelves;
    // Taken in the order they were started, so shelves stay in seed order however the replies
    // arrive. A shelf with fewer than 3 entries is left out.
    for (auto& w : workers) {
        auto shelf = w->take();
        if (!shelf)
            continue;
        if (auto* artists = std::get_if<HomeShelf::Artists>(&shelf->shelf)) {
            if (artists->artists.size() >= 3)
                artist_shelves.push_back(std::move(*shelf));
        } else if (std::get<HomeShelf::Songs>(shelf->shelf).songs.size() >= 3) {
            song_shelves.push_back(std::move(*shelf));
        }
    }
    workers.clear();
    if (!chart)
        return fail(chart.error());

    PageData::Home home;
    // Alternates the two kinds, artists first, until both queues are empty: two artist shelves and
    // one song shelf give artist, song, artist.
    while (!artist_shelves.empty() || !song_shelves.empty()) {
        if (!artist_shelves.empty()) {
            home.shelves.push_back(std::move(artist_shelves.front()));
            artist_shelves.pop_front();
        }
        if (!song_shelves.empty()) {
            home.shelves.push_back(std::move(song_shelves.front()));
            song_shelves.pop_front();
        }
    }
    home.tracks = tracks_from_dz(std::move(chart->tracks.data));
    for (auto& al : chart->albums.data)
        home.albums.push_back(album_info_from_dz(std::move(al)));
    for (auto& ar : chart->artists.data)
        home.artists.push_back(artist_info_from_dz(std::move(ar)));
    for (const auto& p : chart->playlists.data)
        home.playlists.push_back(playlist_info_from_dz(p));
    return PageData{std::move(home)};
}

} // namespace vorna
