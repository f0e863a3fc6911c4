// Autoplay: when the queue reaches its last song, a radio request for songs like it runs as a job;
// its songs wait in a pool and join the queue eight at a time.
#include <algorithm>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/youtube/youtube.h"

namespace vorna {

namespace {

// Keeps the queue going from a pool of radio songs, asking for a new radio only when the pool has
// nothing to give. autoplay_fill starts the job and take_radio_result handles its answer; a set
// radio_rx means a request is outstanding and blocks another. radio_seed holds the song last asked
// about, while autoplay_pool_seed holds the song the pool was built from.
constexpr size_t pool_batch = 8;
constexpr size_t recent_considered = 50;
constexpr size_t recent_artist_songs = 20;

bool has_visible_text(std::string_view text) {
    return !trim_white_space(text).empty();
}

// The artist's matching key, or its id when the name has none.
std::string artist_key(const ArtistRef& artist) {
    std::string key = match_key(artist.name);
    return key.empty() ? artist.id.str() : key;
}

} // namespace

// Cuts at the earliest marker, so "Halo (Live) - 2010" is keyed as "Halo". A marker that isn't
// found gives npos, the largest value, and never wins the min. A hyphen without spaces around it
// stays in the title.
std::string radio_dedupe_key(const Track& song) {
    std::string title = cut_at_feat_marker(song.title);
    size_t cut = std::string::npos;
    for (std::string_view marker : {" (", " [", " - "})
        cut = std::min(cut, title.find(marker));
    if (cut != std::string::npos)
        title.resize(cut);
    return match_key(title) + "|" + artist_key(song.artist);
}

void App::autoplay_fill(gui::Ctx& ctx) {
    if (!saved.autoplay || saved.repeat != Repeat::Off || radio_rx || queue_pos + 1 < queue.size() || !now_playing)
        return;
    const Track current = *now_playing;
    if (!has_visible_text(current.title) || !has_visible_text(current.artist.name))
        return;

    // The pool serves a song that came from it, or the song it was built from; other songs need
    // their own radio. If everything left in the pool is already taken, the append returns 0 and a
    // new request follows.
    const bool chained = autoplay_added.contains(current.id);
    if ((chained || (autoplay_pool_seed && autoplay_pool_seed->id == current.id)) && !autoplay_pool.empty() &&
        append_from_autoplay_pool() > 0)
        return;
    // One request per song: an empty answer leaves radio_seed set, so the same song isn't asked
    // about again on the next call.
    if (radio_seed == current.id)
        return;
    radio_seed = current.id;
    if (!options_.build_radio)
        return; // no radio to ask here: the queue simply ends

    RadioRequest request;
    // A song autoplay added passes on the pool's seed instead of itself, so a long chain stays
    // tied to the song it began with.
    request.seed = autoplay_pool_seed && chained ? *autoplay_pool_seed : current;
    {
        std::lock_guard lock(found_video_ids->mutex);
        auto it = found_video_ids->ids.find(request.seed.id);
        if (it != found_video_ids->ids.end() && !it->second.starts_with("sc:"))
            request.seed_video = it->second;
    }
    auto exclude = [&request](const Track& t) {
        request.exclude_ids.insert(t.id);
        request.exclude_keys.insert(radio_dedupe_key(t));
    };
    for (size_t i = 0; i < saved.recent.size() && i < recent_considered; ++i)
        exclude(saved.recent[i]);
    for (const Track& t : queue)
        exclude(t);
    for (size_t i = 0; i < saved.recent.size() && i < recent_artist_songs; ++i)
        ++request.recent_artists[artist_key(saved.recent[i].artist)];

    // Weights add up per artist: four liked songs, two playlist entries, a follow (2) and nine
    // visits (capped at 5) give 13. Names without a key are skipped, or they would all share the
    // empty one.
    auto weigh = [&request](const std::string& name, uint32_t weight) {
        std::string key = match_key(name);
        if (!key.empty())
            request.artist_weights[key] += weight;
    };
    for (const Track& t : saved.liked)
        weigh(t.artist.name, 1);
    for (const LocalPlaylist& p : saved.playlists)
        for (const Track& t : p.tracks)
            weigh(t.artist.name, 1);
    for (const ArtistInfo& a : saved.followed_artists)
        weigh(a.name, 2);
    for (const Visit& v : saved.played_artists)
        weigh(v.title, std::min<uint32_t>(v.count, 5));

    auto [tx, rx] = make_channel<AutoplayRadioMessage>();
    radio_rx = std::move(rx);
    gui::RepaintHandle repaint = ctx.repaint();
    auto build = options_.build_radio;
    const bool started = start_job("radio", [build, request = std::move(request), tx = std::move(tx), repaint] {
        AutoplayRadioMessage result;
        // An exception must not skip the send below, because take_radio_result is what ends the
        // request and any wait for it.
        try {
            result = build(request);
        } catch (...) {
            result.songs.clear(); // a radio that failed found nothing
        }
        result.seed = request.seed;
        tx.send(std::move(result));
        repaint.request_repaint();
    });
    if (!started)
        radio_rx.reset();
}

size_t App::append_from_autoplay_pool() {
    std::unordered_set<std::string> taken;
    for (size_t i = 0; i < saved.recent.size() && i < recent_considered; ++i)
        taken.insert(saved.recent[i].id);
    for (const Track& t : queue)
        taken.insert(t.id);

    std::vector<Track> picked;
    // Taken songs are dropped from the pool for good and don't count towards the batch: with 12
    // songs, the first three taken, 11 leave the pool and 8 are picked.
    while (!autoplay_pool.empty() && picked.size() < pool_batch) {
        Track t = std::move(autoplay_pool.front());
        autoplay_pool.pop_front();
        if (!taken.contains(t.id))
            picked.push_back(std::move(t));
    }
    for (Track& t : picked) {
        autoplay_added.insert(t.id);
        // The unshuffled order gets the same songs. It is copied to first, since the next push
        // moves the track away.
        if (unshuffled_queue)
            unshuffled_queue->push_back(t);
        queue.push_back(std::move(t));
    }
    return picked.size();
}

void App::take_radio_result(AutoplayRadioMessage result, gui::Ctx& ctx) {
    radio_rx.reset();
    bool still_queued = false;
    // Looks from the current position on, so a seed that has already been played past counts as
    // gone.
    if (radio_seed)
        for (size_t i = queue_pos; i < queue.size(); ++i)
            if (queue[i].id == *radio_seed) {
                still_queued = true;
                break;
            }
    // The answer is outdated. Clearing radio_seed, with radio_rx already reset, lets autoplay_fill
    // ask again for what plays now.
    if (!still_queued || !saved.autoplay) {
        radio_seed.reset();
        awaiting_radio = false;
        autoplay_fill(ctx);
        return;
    }
    {
        std::lock_guard lock(found_video_ids->mutex);
        for (const auto& [song, video] : result.songs)
            if (video && usable_video_entry(*video)) // outside data: only well-formed ids are kept
                found_video_ids->ids[song.id] = *video;
    }
    // An empty answer keeps the old pool and its seed, so the append below may still find songs.
    if (!result.songs.empty()) {
        autoplay_pool_seed = std::move(result.seed);
        autoplay_pool.clear();
        for (auto& entry : result.songs)
            autoplay_pool.push_back(std::move(entry.first));
    }
    const size_t appended = append_from_autoplay_pool();
    if (awaiting_radio) {
        awaiting_radio = false;
        if (appended > 0) {
            play_next(ctx);
        } else {
            player->stop();
            playback_ended = true;
        }
    }
}

} // namespace vorna
