#pragma once
// A recording catalogue for the search tests: canned answers per request, every request logged
// (from any thread), and a count of the calls in flight at once.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "online/search/search.h"

namespace vorna::test {

struct CatalogCall {
    std::string path;
    QueryPairs query;
    std::string text() const {
        std::string out = path;
        for (const auto& [k, v] : query)
            out += "&" + k + "=" + v;
        return out;
    }
};

class FakeCatalog {
public:
    // Answers by request text ("/search/track&q=x&limit=40"); unknown requests give empty lists.
    std::map<std::string, Result<std::vector<Track>>> tracks;
    std::map<std::string, Result<std::vector<ArtistInfo>>> artists;
    std::map<std::string, Result<std::vector<AlbumInfo>>> albums;
    std::map<std::string, std::vector<PlaylistInfo>> playlists;
    std::map<std::string, Result<CatalogArtist>> artist_records; // by id
    std::map<std::string, ArtistOverview> overviews;             // by artist id
    std::vector<Track> fanout;
    std::vector<User> users;
    bool throw_in_artist_search = false;

    std::vector<std::string> log() const {
        std::lock_guard lock(m_);
        return log_;
    }
    int most_at_once() const { return most_; }

    CatalogClient client() {
        CatalogClient c;
        c.track_list = [this](const std::string& p, const QueryPairs& q) { return answer(tracks, p, q); };
        c.artist_list = [this](const std::string& p, const QueryPairs& q) {
            if (throw_in_artist_search && p == "/search/artist")
                throw std::runtime_error("worker failure");
            return answer(artists, p, q);
        };
        c.album_list = [this](const std::string& p, const QueryPairs& q) { return answer(albums, p, q); };
        c.playlist_list = [this](const std::string& p,
                                 const QueryPairs& q) -> Result<std::vector<PlaylistInfo>> {
            Busy b(*this, CatalogCall{p, q}.text());
            auto it = playlists.find(CatalogCall{p, q}.text());
            return it == playlists.end() ? std::vector<PlaylistInfo>{} : it->second;
        };
        c.artist = [this](const std::string& id) -> Result<CatalogArtist> {
            Busy b(*this, "/artist/" + id);
            auto it = artist_records.find(id);
            if (it == artist_records.end())
                return fail("Not found on Deezer.");
            return it->second;
        };
        c.related_and_top = [this](const ArtistInfo& a) {
            Busy b(*this, "related_and_top " + a.id);
            auto it = overviews.find(a.id);
            return it == overviews.end() ? ArtistOverview{a, {}, {}, {}} : it->second;
        };
        c.artist_fanout = [this](const Track& seed) {
            Busy b(*this, "fanout " + seed.id);
            return fanout;
        };
        c.user_search = [this](std::string_view q) {
            Busy b(*this, "users " + std::string(q));
            return users;
        };
        return c;
    }

    // Makes each call wait until `n` calls are in flight (or a short while), to show they overlap.
    void overlap(int n) { overlap_ = n; }

private:
    struct Busy {
        Busy(FakeCatalog& f, std::string text) : f(f) {
            {
                std::lock_guard lock(f.m_);
                f.log_.push_back(std::move(text));
            }
            const int now = ++f.now_;
            int seen = f.most_.load();
            while (now > seen && !f.most_.compare_exchange_weak(seen, now)) {
            }
            if (f.overlap_ > 1)
                for (int i = 0; i < 2000 && f.most_.load() < f.overlap_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ~Busy() { --f.now_; }
        FakeCatalog& f;
    };

    template <class T>
    Result<std::vector<T>> answer(const std::map<std::string, Result<std::vector<T>>>& table,
                                  const std::string& p, const QueryPairs& q) {
        const std::string text = CatalogCall{p, q}.text();
        Busy b(*this, text);
        auto it = table.find(text);
        return it == table.end() ? Result<std::vector<T>>(std::vector<T>{}) : it->second;
    }

    mutable std::mutex m_; // guards log_
    std::vector<std::string> log_;
    std::atomic<int> now_{0}, most_{0};
    int overlap_ = 0;
};

// Threads of this process now.
inline size_t thread_count() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

// The thread count once threads that are ending have gone (the HTTP client's resolver threads end
// a moment after their request, and a joined thread leaves /proc a moment after its join returns,
// later on a busy machine); gives up after a few seconds.
inline size_t settled_thread_count(size_t expected) {
    size_t n = thread_count();
    for (int i = 0; i < 500 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = thread_count();
    }
    return n;
}

inline Track make_song(std::string id, std::string title, std::string artist, std::string artist_id = "1",
                       uint32_t duration = 200, uint64_t rank = 0) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist = ArtistRef{std::move(artist_id), std::move(artist), std::nullopt};
    t.duration = duration;
    t.rank = rank;
    return t;
}

inline ArtistInfo make_artist(std::string id, std::string name, uint64_t fans = 0) {
    ArtistInfo a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.fans = fans;
    return a;
}

} // namespace vorna::test
