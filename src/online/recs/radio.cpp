// The radio builder: the seed's video, the up-next queue matched to catalogue songs by four
// workers, the related artists' top songs and the catalogue fallback, handed to the mix. Every
// source that fails, throws or cannot get a thread counts as empty.
#include <algorithm>
#include <exception>
#include <thread>

#include "base/problems.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_fetch.h"
#include "online/recs/radio.h"
#include "online/resolver/resolver.h"
#include "online/search/search.h"

namespace vorna {
namespace {

// An empty string is rejected explicitly, because all_of over no characters is true and would let
// a missing id through as a number.
bool digits_only(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A source's body; anything it throws gives the empty value.
template <class R, class F> R guarded(F&& body) {
    try {
        return body();
    } catch (...) {
        return R{};
    }
}

// A body on a thread of its own, joined by get(); a thread the system refuses gives the empty value.
template <class R> class Gatherer {
public:
    // The thread writes into this object through the captured pointer. result_ is already set to
    // its empty value before the thread starts, so a refused thread leaves exactly that value for
    // get().
    explicit Gatherer(std::function<R()> body) {
        try {
            thread_ = std::thread([this, body = std::move(body)] {
                set_thread_label("radio gather");
                result_ = guarded<R>(body);
            });
        } catch (const std::system_error&) {
        }
    }
    // Joins when get() was never reached, for example while an exception unwinds. Destroying a
    // joinable std::thread would end the program, and the thread still uses this object's result_.
    ~Gatherer() {
        if (thread_.joinable())
            thread_.join();
    }
    // The running thread holds a pointer to this object, so it must stay at one address. Deleting
    // the copies also keeps the compiler from supplying moves.
    Gatherer(const Gatherer&) = delete;
    Gatherer& operator=(const Gatherer&) = delete;
    // The join orders the thread's write before this read, so result_ needs no lock. The result is
    // moved out, so call this once per object.
    R get() {
        if (thread_.joinable())
            thread_.join();
        return std::move(result_);
    }

private:
    R result_{};
    std::thread thread_;
};

// Tries the cheapest source first: the video the caller knows, then the fixed one for the song's
// id, then a search. No value means that no candidate was good enough, and build_radio then goes
// on without an up-next queue.
std::optional<std::string> seed_video(const Track& seed, const std::optional<std::string>& known,
                                      const RadioCalls& calls) {
    if (known)
        return known;
    if (auto fixed = guarded<std::optional<std::string>>([&] { return calls.fixed_video(seed.id); }))
        return fixed;
    const std::string query = youtube_queries_for_song(seed).second;
    auto found = guarded<Result<std::vector<SearchEntry>>>([&] { return calls.music_search(query); });
    // A failed search and a successful one without entries end the same way.
    if (!found || found->empty())
        return std::nullopt;
    const std::vector<SearchEntry> ranked = calls.rank(seed, *found);
    for (const SearchEntry& c : ranked)
        if (calls.confident(seed, c))
            return c.id;
    // A second pass, reached only when no candidate was confident, so a confident entry far down
    // the ranking still beats a topic channel at its top. The channel name is lowercased before
    // the suffix test, and a score of 40 passes while 39 does not.
    for (const SearchEntry& c : ranked) {
        const std::string channel = lowercase_text(c.display_name());
        if (channel.ends_with(" - topic") && calls.score(seed, c) > 39)
            return c.id;
    }
    return std::nullopt;
}

// Gives "A, B" for two names and an empty string for none.
std::string join_artists(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty())
            out += ", ";
        out += n;
    }
    return out;
}

std::vector<std::string> first_ids(const std::vector<ArtistInfo>& artists, size_t n) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < artists.size() && i < n; ++i)
        ids.push_back(artists[i].id);
    return ids;
}

// These songs come from catalogue sources, so they carry no video.
void append_plain(std::vector<RadioSong>& to, std::vector<Track> songs) {
    for (Track& s : songs)
        to.push_back(RadioSong{std::move(s), std::nullopt});
}

} // namespace

const RadioCalls& default_radio_calls() {
    // Built once, on first use, and the language makes that safe across threads. The reference
    // stays valid for the rest of the run, which lets it serve as a default argument and be read
    // by several workers.
    static const RadioCalls calls = [] {
        RadioCalls c;
        c.fixed_video = [](const std::string& id) { return fixed_video_for_song(id); };
        c.music_search = [](const std::string& q) { return youtube_music_search(q); };
        // The ranking yields pointers; the entries are copied out so that callers hold values of
        // their own.
        c.rank = [](const Track& song, const std::vector<SearchEntry>& found) {
            std::vector<SearchEntry> out;
            for (const SearchEntry* e : rank_youtube_candidates(song, found))
                out.push_back(*e);
            return out;
        };
        c.confident = [](const Track& song, const SearchEntry& e) { return youtube_candidate_confident(song, e); };
        c.score = [](const Track& song, const SearchEntry& e) { return score_youtube_candidate(song, e); };
        // The lambda is needed for the second parameter, post: its default is filled in only by a
        // direct call, not through a function pointer.
        c.up_next = [](const std::optional<std::string>& video) { return radio_up_next_thread(video); };
        c.search_track = [](const std::string& artist, const std::string& title, uint32_t duration) {
            return deezer_search_track(artist, title, duration);
        };
        c.find_artist = [](const std::string& name) { return find_catalog_artist(name); };
        c.related_artists = [](const std::string& id, uint32_t limit) { return deezer_related_artists(id, limit); };
        c.top_tracks = [](const std::vector<std::string>& ids, uint8_t per) {
            return deezer_fanout_artist_tracks(ids, per);
        };
        c.artist_radio = [](const Track& seed) { return deezer_artist_with_related(seed); };
        return c;
    }();
    return calls;
}

std::vector<ArtistInfo> radio_related_artists(const Track& song, const RadioCalls& calls) {
    return guarded<std::vector<ArtistInfo>>([&]() -> std::vector<ArtistInfo> {
        std::string id = song.artist.id;
        // An id that is not a plain number is replaced by a catalogue look-up of the artist's
        // name. That answer is tested again below before it is used.
        if (!digits_only(id)) {
            auto found = calls.find_artist(song.artist.name);
            if (!found || !*found)
                return {};
            id = **found;
        }
        // Only a catalogue number goes into the request path.
        if (!digits_only(id))
            return {};
        auto related = calls.related_artists(id, 20);
        // The limit in the call is only a request; this enforces it on whatever comes back.
        if (related.size() > 20)
            related.resize(20);
        return related;
    });
}

void radio_match_worker(RadioMatchState& state) {
    const std::vector<UpNextItem>& items = *state.items;
    for (;;) {
        // Tested before an item is claimed, not while a search runs. With 35 found, all four
        // workers can pass here and each add a song, which ends at 39.
        if (state.found.load() >= state.limit)
            return;
        // The atomic increment hands each position to one worker only, so no item is searched
        // twice. The counter may run past the end of the list, which the next test turns into a
        // stop.
        const uint32_t position = state.next.fetch_add(1);
        if (position >= items.size())
            return;
        const UpNextItem& item = items[position];
        auto hit = guarded<Result<std::optional<Track>>>([&] {
            return state.calls->search_track(join_artists(item.artists), item.title, item.length.value_or(0));
        });
        if (!hit || !*hit)
            continue;
        Track song = std::move(**hit);
        // The lengths may differ by 3 at most: 200 against 203 is close, 204 is not. The smaller
        // is subtracted from the larger because an unsigned difference would otherwise wrap. A
        // song with duration 0 counts as close, but an item without a length never does.
        const bool close = item.length && (song.duration == 0 || (song.duration > *item.length
                                                                      ? song.duration - *item.length
                                                                      : *item.length - song.duration) <= 3);
        // Only a well-formed id ever reaches a link or a tool's arguments.
        const bool with_video = close && item.video_type == MusicVideoType::AudioTrack &&
                                item.explicit_ == song.explicit_ && is_video_id(item.video_id);
        // A song that fails the video conditions is still kept and still counts towards the limit;
        // it just goes without a video.
        std::optional<std::string> video;
        if (with_video)
            video = item.video_id;
        state.found.fetch_add(1);
        std::lock_guard lock(state.m);
        // Workers finish in any order, so the queue position is stored for build_radio to sort by.
        state.matches.push_back({position, RadioSong{std::move(song), std::move(video)}});
    }
}

std::vector<RadioSong> build_radio(const Track& seed, const std::optional<std::string>& known_video,
                                   const RadioContext& context, const RadioCalls& calls) {
    // Settled before any thread starts, because the up-next request needs the video.
    const std::optional<std::string> video = seed_video(seed, known_video, calls);

    std::vector<UpNextItem> queue;
    std::vector<ArtistInfo> related;
    {
        // Both gatherers are started before either get(), so the two fetches overlap and the wait
        // is about that of the slower one. Their bodies refer to locals of this function, which
        // outlive the block.
        Gatherer<std::vector<UpNextItem>> up_next([&]() -> std::vector<UpNextItem> {
            if (!video)
                return {};
            return calls.up_next(video);
        });
        Gatherer<std::vector<ArtistInfo>> related_thread([&] { return radio_related_artists(seed, calls); });
        queue = up_next.get();
        related = related_thread.get();
    }

    std::vector<UpNextItem> items;
    // Drops the seed's own video and entries of type Other before any search is spent on them.
    // Kept items are moved out, so queue must not be read afterwards.
    for (UpNextItem& item : queue)
        if ((!video || item.video_id != *video) && item.video_type != MusicVideoType::Other)
            items.push_back(std::move(item));

    RadioMatchState state;
    // The workers read items without a lock, so it must not change until they are joined.
    state.items = &items;
    state.calls = &calls;
    {
        std::vector<std::thread> workers;
        for (size_t i = 0; i < radio_match_workers && !items.empty(); ++i) {
            // A refused thread only means fewer workers, since the others draw from the same
            // counter. With none at all, matches stays empty and the later sources fill in.
            try {
                workers.emplace_back([&state] {
                    set_thread_label("radio match");
                    // An exception leaving a thread's function would end the program. The int is a
                    // dummy, as guarded has to return a value.
                    guarded<int>([&] {
                        radio_match_worker(state);
                        return 0;
                    });
                });
            } catch (const std::system_error&) {
            }
        }
        for (std::thread& w : workers)
            w.join();
    }
    // Restores the up-next order that the threads' timing scrambled. All workers are joined by
    // now, so matches is read without its mutex.
    std::stable_sort(state.matches.begin(), state.matches.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    std::vector<RadioSong> up_next;
    up_next.reserve(state.matches.size());
    for (auto& m : state.matches)
        up_next.push_back(std::move(m.song));

    std::unordered_set<std::string> related_names;
    // Keyed by match_key, as radio_artist_key does for names that have one, so the two can be
    // compared here and in radio_mix.
    for (const ArtistInfo& a : related)
        related_names.insert(match_key(a.name));

    std::vector<RadioSong> extra;
    const size_t by_related = static_cast<size_t>(std::count_if(up_next.begin(), up_next.end(), [&](const RadioSong& s) {
        return related_names.contains(radio_artist_key(s.song));
    }));
    // With fewer than 20 matches by related artists, asks for 2 songs from each of the first 12.
    if (by_related < 20 && !related.empty())
        append_plain(extra, guarded<std::vector<Track>>([&] { return calls.top_tracks(first_ids(related, 12), 2); }));

    if (up_next.size() + extra.size() < 12) {
        auto radio = guarded<Result<std::vector<Track>>>([&] { return calls.artist_radio(seed); });
        std::vector<Track> a = radio ? std::move(*radio) : std::vector<Track>{};
        // Looks the artists up afresh instead of reusing related, so a first look-up that failed
        // gets another chance.
        const std::vector<ArtistInfo> again = radio_related_artists(seed, calls);
        std::vector<Track> b;
        if (!again.empty())
            b = guarded<std::vector<Track>>([&] { return calls.top_tracks(first_ids(again, 6), 3); });
        std::vector<Track> mixed;
        size_t ia = 0, ib = 0;
        // Two from a, then one from b: five and two songs give a0 a1 b0 a2 a3 b1 a4. When one list
        // runs out, the other continues alone.
        while (ia < a.size() || ib < b.size()) {
            for (int k = 0; k < 2 && ia < a.size(); ++k)
                mixed.push_back(std::move(a[ia++]));
            if (ib < b.size())
                mixed.push_back(std::move(b[ib++]));
        }
        append_plain(extra, std::move(mixed));
    }

    // The lists may still hold duplicates, excluded songs and the seed itself; radio_mix removes
    // them.
    return radio_mix(seed, std::move(up_next), related_names, std::move(extra), context);
}

} // namespace vorna
