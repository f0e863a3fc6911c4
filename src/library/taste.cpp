/*
 * Turns a saved library into weights for artists, albums and genres, and keeps a list of related
 * artists beside it. taste_seeds picks the strongest artists from a weight map,
 * build_taste_related fetches artists related to them, and apply_taste_result stores the list in
 * Saved. build_taste_profile reads that stored list back as a weak signal beside likes, plays,
 * follows and playlists. taste_fingerprint_of hashes a summary of the same library, so a differing
 * value tells that a profile came from other data or another day. Times are in seconds.
 */
#include "library/taste.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/hash.h"

namespace vorna {

namespace {

// An empty text has to be refused explicitly, since all_of is true for an empty range.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Highest first by the total order of doubles, then by id bytes ascending.
template <typename P> bool better(const P& a, const P& b) {
    auto order = [](double v) {
        int64_t i;
        static_assert(sizeof i == sizeof v);
        std::memcpy(&i, &v, sizeof v);
        // Flipping the low 63 bits of a negative value puts larger magnitudes lower: -0.0 becomes
        // -1, just under +0.0 at 0. NaN gets a fixed place too, so std::sort receives a consistent
        // order, which a plain comparison of doubles would not ensure.
        return i < 0 ? i ^ INT64_MAX : i; // the IEEE total order as an integer
    };
    int64_t x = order(a.second), y = order(b.second);
    if (x != y)
        return x > y;
    return a.first < b.first;
}

} // namespace

bool taste_refresh_due(uint64_t taste_related_at, uint64_t now) {
    // The first test must stay in front: with a stamp later than now, the unsigned difference
    // would wrap to a huge number and look overdue.
    return now >= taste_related_at && now - taste_related_at >= taste_refresh_interval;
}

std::vector<std::string> taste_seeds(const std::unordered_map<std::string, double>& artist_weights) {
    std::vector<std::pair<std::string, double>> candidates;
    for (const auto& [id, weight] : artist_weights)
        if (all_digits(id))
            candidates.emplace_back(id, weight);
    // Map iteration has no fixed order, so the tie-break by id is what makes equal weights give
    // the same seeds each time.
    std::sort(candidates.begin(), candidates.end(), better<std::pair<std::string, double>>);
    std::vector<std::string> seeds;
    for (size_t i = 0; i < candidates.size() && i < 10; ++i)
        seeds.push_back(candidates[i].first);
    return seeds;
}

TasteList build_taste_related(const std::vector<std::string>& seeds, const RelatedArtistsFetch& fetch,
                              const TastePause& pause) {
    std::unordered_map<std::string, double> best;
    // Used as a divisor inside the loop only, so without seeds nothing is divided by zero and the
    // list comes out empty.
    const double count = static_cast<double>(seeds.size());
    for (size_t s = 0; s < seeds.size(); ++s) {
        std::vector<std::string> related = fetch(seeds[s]);
        for (size_t n = 0; n < related.size() && n < 12; ++n) {
            // Both factors stay positive. With 10 seeds, the first artist of seed 0 gets 1.0,
            // while the twelfth of seed 9 gets (1 - 11/24) * (1 - 9/15), about 0.217.
            double score =
                (1.0 - static_cast<double>(n) / 24.0) * (1.0 - static_cast<double>(s) / (1.5 * count));
            auto [it, inserted] = best.try_emplace(related[n], score);
            if (!inserted && score > it->second)
                it->second = score;
        }
        // Also runs after the last seed and after a fetch that returned nothing, so 10 seeds ask
        // for 1.5 seconds of pauses in total.
        pause(std::chrono::milliseconds(150));
    }
    TasteList list(best.begin(), best.end());
    std::sort(list.begin(), list.end(), better<std::pair<std::string, double>>);
    // Ten seeds with 12 artists each give at most 120 entries, so the cut takes effect only with
    // more seeds than that.
    if (list.size() > taste_list_limit)
        list.resize(taste_list_limit);
    return list;
}

void apply_taste_result(Saved& saved, TasteList list, uint64_t now) {
    // A filled list leaves taste_related_at as it was; the stamp is moved for an empty one only.
    if (!list.empty()) {
        saved.taste_related = std::move(list);
        return;
    }
    constexpr uint64_t retry_after = taste_refresh_interval - 3600;
    // Backdates the stamp by 82800 seconds, so taste_refresh_due turns true once 3600 more have
    // passed. With a clock below 82800 the subtraction would wrap, hence the 0.
    saved.taste_related_at = now >= retry_after ? now - retry_after : 0;
}

} // namespace vorna

namespace vorna {

namespace {

bool digits_only(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void add_weight(std::unordered_map<std::string, double>& map, const std::string& id, double weight) {
    map.try_emplace(id, 0.0).first->second += weight;
}

// Maps a value to 0 to 1 on a log scale, which keeps one very high value from flattening the rest:
// 3 against a highest of 15 gives ln 4 / ln 16 = 0.5. A highest of 0 returns 0 and avoids dividing
// 0 by 0.
double log_share(double value, double highest) {
    return highest <= 0 ? 0.0 : std::min(1.0, std::log1p(value) / std::log1p(highest));
}

// The first entry for an id stays, so the order of calls decides whose name and picture win. A
// nameless artist is skipped, which leaves the place open for a later source that has the name.
void remember_artist(std::unordered_map<std::string, ArtistInfo>& known, const std::string& id,
                     const std::string& name, const std::optional<std::string>& picture) {
    if (!digits_only(id) || name.empty() || known.contains(id))
        return;
    ArtistInfo a;
    a.id = id;
    a.name = name;
    a.picture = picture;
    known.emplace(id, std::move(a));
}

void remember_song_artists(std::unordered_map<std::string, ArtistInfo>& known, const Track& t) {
    remember_artist(known, t.artist.id, t.artist.name, t.artist.picture);
    for (const ArtistRef& f : t.featured)
        remember_artist(known, f.id, f.name, f.picture);
}

} // namespace

double play_score(const Visit& visit, uint64_t now) {
    // Clamping to 0 keeps the unsigned subtraction from wrapping when the last play lies after
    // now. The divisor below is then 1 and the score is the plain count.
    const uint64_t elapsed = now > visit.last ? now - visit.last : 0;
    return static_cast<double>(visit.count) / (static_cast<double>(elapsed) / 86400.0 / 14.0 + 1.0);
}

// The result points into visits, so that vector must outlive it and must not grow or be reordered
// meanwhile. Scores are computed once per visit before the sort, not in each comparison.
std::vector<const Visit*> sort_by_play_score(const std::vector<Visit>& visits, uint64_t now) {
    std::vector<std::pair<double, const Visit*>> scored;
    scored.reserve(visits.size());
    for (const Visit& v : visits)
        scored.emplace_back(play_score(v, now), &v);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Visit*> out;
    out.reserve(scored.size());
    for (const auto& [score, v] : scored)
        out.push_back(v);
    return out;
}

uint64_t taste_fingerprint_of(const Saved& saved, uint64_t now) {
    SipHasher13 h;
    uint64_t playlist_songs = 0;
    for (const LocalPlaylist& p : saved.playlists)
        playlist_songs += p.tracks.size();
    h.write_u64(saved.playlists.size());
    h.write_u64(playlist_songs);
    h.write_u64(saved.liked.size());
    // The emptiness flag and the 0xff end mark keep neighbouring values apart in the hash, so a
    // missing id does not read like a present one. The front id itself catches a swap that leaves
    // the length equal, such as one like removed and a new one put first.
    h.write_u8(!saved.liked.empty());
    if (!saved.liked.empty())
        h.write(saved.liked.front().id), h.write_u8(0xff);
    h.write_u8(!saved.recent.empty());
    if (!saved.recent.empty())
        h.write(saved.recent.front().id), h.write_u8(0xff);
    h.write_u64(saved.recent.size());
    for (const std::vector<Visit>* visits : {&saved.played_artists, &saved.played_albums}) {
        h.write_u8(!visits->empty());
        if (!visits->empty()) {
            h.write_u64(visits->front().count);
            h.write_u64(visits->front().last);
        }
    }
    h.write_u64(saved.followed_artists.size());
    h.write_u8(!saved.followed_artists.empty());
    if (!saved.followed_artists.empty())
        h.write(saved.followed_artists.front().id), h.write_u8(0xff);
    h.write_u64(saved.liked_albums.size());
    h.write_u64(saved.liked_playlists.size());
    h.write_u64(saved.album_genres.size());
    h.write_u64(saved.taste_related.size());
    h.write_u64(saved.taste_related_at);
    // Play scores fade with time even when the library stays the same, so the day number makes the
    // hash change daily.
    h.write_u64(now / 86400);
    return h.finish();
}

TasteProfile build_taste_profile(const Saved& saved, uint64_t now) {
    TasteProfile p;
    for (const Track& t : saved.liked)
        p.liked_song_ids.insert(t.id);
    for (const AlbumInfo& a : saved.liked_albums)
        p.liked_album_ids.insert(a.id);
    for (const PlaylistInfo& pl : saved.liked_playlists)
        p.liked_playlist_ids.insert(pl.id);
    for (const ArtistInfo& a : saved.followed_artists)
        p.followed_artist_ids.insert(a.id);
    for (const Track& t : saved.recent)
        p.recent_song_ids.insert(t.id);
    for (const LocalPlaylist& pl : saved.playlists)
        for (const Track& t : pl.tracks)
            p.playlist_song_ids.insert(t.id);

    // Artists.
    std::vector<std::pair<const Visit*, double>> played;
    // Scores are collected in a first pass because log_share needs the highest one before it can
    // compute a share.
    double highest = 0;
    for (const Visit& v : saved.played_artists)
        if (v.place.kind == Place::Kind::Artist) {
            const double score = play_score(v, now);
            played.emplace_back(&v, score);
            highest = std::max(highest, score);
        }
    for (const auto& [v, score] : played)
        add_weight(p.artist_scores, v->place.value, log_share(score, highest));
    std::unordered_map<std::string, double> liked_counts;
    double most_liked = 0;
    for (const Track& t : saved.liked)
        most_liked = std::max(most_liked, liked_counts[t.artist.id] += 1.0);
    for (const auto& [id, count] : liked_counts)
        add_weight(p.artist_scores, id, 0.8 * log_share(count, most_liked));
    // The signals add up: a followed artist who is also the most played already has 1.0 + 1.0, the
    // cap applied below. Three playlist songs add 0.6, five recent ones 0.25.
    for (const ArtistInfo& a : saved.followed_artists)
        add_weight(p.artist_scores, a.id, 1.0);
    for (const Track& t : saved.recent)
        add_weight(p.artist_scores, t.artist.id, 0.05);
    for (const LocalPlaylist& pl : saved.playlists)
        for (const Track& t : pl.tracks)
            add_weight(p.artist_scores, t.artist.id, 0.2);
    for (const auto& [id, w] : saved.taste_related) {
        // A related artist is raised to a floor, not added to: a list score of 1.0 ensures 0.4,
        // and an artist already at 0.7 stays there.
        double& weight = p.artist_scores.try_emplace(id, 0.0).first->second;
        weight = std::max(weight, 0.4 * w);
    }
    for (auto& [id, w] : p.artist_scores)
        w = std::min(w, 2.0);
    // Songs without an artist id have piled their weight on the empty key, which stands for no
    // artist.
    p.artist_scores.erase(std::string());

    // Artists known by name and picture.
    for (const ArtistInfo& a : saved.followed_artists)
        p.known_artists.insert_or_assign(a.id, a);
    // Followed artists are already in, stored without the checks of remember_artist. The sources
    // from here on only fill gaps, so a followed artist's own record wins.
    for (const Visit& v : saved.played_artists)
        if (v.place.kind == Place::Kind::Artist)
            remember_artist(p.known_artists, v.place.value, v.title, v.image);
    for (const Track& t : saved.liked)
        remember_song_artists(p.known_artists, t);
    for (const Track& t : saved.recent)
        remember_song_artists(p.known_artists, t);
    for (const LocalPlaylist& pl : saved.playlists)
        for (const Track& t : pl.tracks)
            remember_song_artists(p.known_artists, t);

    // Albums.
    std::vector<std::pair<const Visit*, double>> albums;
    // The artists' highest is still in here and would distort the album shares.
    highest = 0;
    for (const Visit& v : saved.played_albums)
        if (v.place.kind == Place::Kind::Album) {
            const double score = play_score(v, now);
            albums.emplace_back(&v, score);
            highest = std::max(highest, score);
        }
    for (const auto& [v, score] : albums)
        p.album_scores[v->place.value] = 0.6 * log_share(score, highest);
    // Must run after the plays: a liked album is set to 1.0 over its played score, which reaches
    // 0.6 at most.
    for (const AlbumInfo& a : saved.liked_albums)
        p.album_scores[a.id] = 1.0;

    // Genres of the albums of liked and recent songs.
    std::unordered_map<std::string, double> counts;
    double most = 0;
    // A song that is both liked and recent counts twice for its genres.
    for (const std::vector<Track>* list : {&saved.liked, &saved.recent})
        for (const Track& t : *list) {
            if (!t.album)
                continue;
            auto it = saved.album_genres.find(t.album->id);
            if (it == saved.album_genres.end())
                continue;
            for (const std::string& g : it->second)
                most = std::max(most, counts[g] += 1.0);
        }
    // Counts of 4 and 1 become 1.0 and 0.25. Without counts the loop does not run, so most is at
    // least 1 whenever it divides.
    for (const auto& [g, c] : counts)
        p.genre_scores[g] = c / most;
    if (!p.genre_scores.empty())
        for (const auto& [album, genres] : saved.album_genres)
            if (!genres.empty())
                p.album_genres.emplace(album, genres);
    return p;
}

} // namespace vorna
