// The artist picker's searches. Each runs on a thread of its own with copies of its inputs and
// sends one message; a newer search drops the older channel, and a message of an older generation
// that still arrives is dropped too.
#include "app/state/pick_artists.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_set>

#include "base/unicode.h"
#include "gui/ctx.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_fetch.h"
#include "online/deezer/deezer_request.h"
#include "services/crash.h"

namespace vorna {

const PickArtistsCalls& default_pick_artists_calls() {
    // Built on the first call and shared by reference for the rest of the run.
    static const PickArtistsCalls calls = [] {
        PickArtistsCalls c;
        c.search = [](const std::string& text) -> Result<std::vector<ArtistInfo>> {
            auto list = deezer_get_artist_list("/search/artist", {{"q", text}, {"limit", "24"}});
            if (!list)
                return fail(std::move(list.error()));
            std::vector<ArtistInfo> out;
            for (auto& a : list->data)
                out.push_back(artist_info_from_dz(std::move(a)));
            return dedupe_artists_by_name(std::move(out));
        };
        c.genre_artists = [](uint32_t genre, uint32_t limit) { return deezer_genre_artists(genre, limit); };
        c.start = [](std::function<void()> body) {
            try {
                // Detached, so nobody joins the thread: the body must own whatever it uses. A
                // failed thread start throws std::system_error, which becomes false for the
                // caller.
                spawn_thread("artist picker search", std::move(body)).detach();
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        };
        return c;
    }();
    return calls;
}

void pick_artists_job(std::string text, std::vector<uint32_t> genres, uint64_t generation,
                      Sender<PickArtistsMessage> sender, const gui::RepaintHandle& repaint,
                      const PickArtistsCalls& calls) {
    // Preset to the failure text, so a guarded body that stops before it assigns a result still
    // sends an answer and the loading state can end.
    Result<std::vector<ArtistInfo>> result = fail(std::string(pick_artists_failed_text));
    run_guarded([&] {
        if (!text.empty()) {
            result = calls.search(text);
            return;
        }
        if (!genres.empty()) {
            // Only the first four in the order chosen are asked; this is the job's own copy, so
            // the user's choice keeps its length.
            if (genres.size() > 4)
                genres.resize(4);
            std::vector<std::vector<ArtistInfo>> lists;
            for (uint32_t id : genres) {
                auto got = calls.genre_artists(id, 24);
                // A genre that fails counts as an empty list, so the others still fill the grid.
                lists.push_back(got ? std::move(*got) : std::vector<ArtistInfo>{});
            }
            std::vector<ArtistInfo> merged;
            std::unordered_set<std::string> taken;
            // Takes the first of each list, then the second of each, so no genre crowds out the
            // rest. With lists A, B and A, C the merge gives A, B, C: the second A is refused by
            // its id. Four lists of 24 give at most 96 artists.
            for (size_t at = 0; at < 24; ++at)
                for (const auto& list : lists)
                    if (at < list.size() && taken.insert(list[at].id).second)
                        merged.push_back(list[at]);
            // Nothing from any genre counts as a failure, even if the calls themselves succeeded;
            // a name search with no hits stays a success with an empty list.
            if (merged.empty())
                result = fail(std::string(pick_artists_failed_text));
            else
                result = std::move(merged);
            return;
        }
        result = calls.genre_artists(0, 36);
    });
    (void)sender.send(PickArtistsMessage{generation, std::move(result)});
    // Asked for after the send, so that the frame it brings finds the message already in the
    // channel.
    repaint.request_repaint();
}

void pick_artists_start_search(PickArtists& state, const gui::RepaintHandle& repaint, const PickArtistsCalls& calls) {
    // Must change before the body is built, since the job carries this number back and
    // pick_artists_poll compares it with the state's.
    ++state.generation;
    std::string text(trim_white_space(state.query));
    auto [tx, rx] = make_channel<PickArtistsMessage>();
    // Replacing the receiver drops the channel of the search before, whose thread may still be
    // running.
    state.receiver = std::move(rx);
    state.loading = true;
    state.error_text.reset();
    // The body holds copies of the genres, the repaint handle and the calls, and no reference to
    // state, which may change or go away while the thread runs.
    const bool started = calls.start([text = std::move(text), genres = state.chosen_genres,
                                      generation = state.generation, tx = std::move(tx), repaint, calls]() mutable {
        pick_artists_job(std::move(text), std::move(genres), generation, std::move(tx), repaint, calls);
    });
    if (!started) {
        // No thread for the search: say so rather than load for ever.
        state.loading = false;
        state.error_text = pick_artists_failed_text;
    }
}

void pick_artists_start_search(PickArtists& state, gui::Ctx& ctx) { pick_artists_start_search(state, ctx.repaint()); }

void pick_artists_poll(PickArtists& state, double now, const gui::RepaintHandle& repaint, const PickArtistsCalls& calls) {
    if (state.receiver) {
        PickArtistsMessage message;
        // Takes everything waiting in one frame. An answer with an old generation is skipped
        // without touching loading, which belongs to the newest search.
        while (state.receiver->try_recv(message) == RecvStatus::Value) {
            if (message.generation != state.generation)
                continue;
            state.loading = false;
            // An error leaves found_artists as it was, so the earlier artists stay beside the
            // message.
            if (message.result)
                state.found_artists = std::move(*message.result);
            else
                state.error_text = std::move(message.result.error());
        }
    }
    if (state.change_time) {
        if (now - *state.change_time > pick_artists_debounce) {
            // Cleared before the search starts, or the next frame would find the same old edit
            // time and start it again.
            state.change_time.reset();
            pick_artists_start_search(state, repaint, calls);
        } else {
            // Without input the window may draw no further frame, and the rest period would pass
            // unnoticed.
            repaint.request_repaint_after(pick_artists_recheck);
        }
    }
}

void pick_artists_poll(PickArtists& state, gui::Ctx& ctx) { pick_artists_poll(state, ctx.time(), ctx.repaint()); }

PickerGrid pick_artists_grid(float available_width) {
    PickerGrid grid;
    // Clamped so that a very narrow window never gives a negative size.
    const float w = std::max(1.0f, available_width - 4.0f);
    // Each column takes 130 points, of which 12 are the gap, and the last needs no gap, hence the
    // added 12. A width of 400 gives w = 396, 408 / 130 rounded down to 3 columns, and cards of
    // (396 - 24) / 3 = 124.
    grid.columns = std::max<size_t>(2, static_cast<size_t>(std::floor((w + 12.0f) / 130.0f)));
    const float cols = static_cast<float>(grid.columns);
    grid.card_width = std::max(1.0f, (w - 12.0f * (cols - 1.0f)) / cols);
    return grid;
}

void pick_artists_toggle_genre(PickArtists& state, uint32_t genre, const gui::RepaintHandle& repaint,
                               const PickArtistsCalls& calls) {
    auto& chosen = state.chosen_genres;
    const auto it = std::find(chosen.begin(), chosen.end(), genre);
    if (it != chosen.end())
        chosen.erase(it);
    else
        chosen.push_back(genre);
    // A typed name would overrule the genres.
    state.query.clear();
    // A leftover edit time would make pick_artists_poll start a second search for the same genres.
    state.change_time.reset();
    pick_artists_start_search(state, repaint, calls);
}

bool pick_artists_is_picked(const PickArtists& state, const std::string& artist_id) {
    return std::any_of(state.picked_artists.begin(), state.picked_artists.end(),
                       [&](const ArtistInfo& a) { return a.id == artist_id; });
}

void pick_artists_toggle_pick(PickArtists& state, const ArtistInfo& artist) {
    if (pick_artists_is_picked(state, artist.id))
        std::erase_if(state.picked_artists, [&](const ArtistInfo& a) { return a.id == artist.id; });
    else
        state.picked_artists.push_back(artist);
}

bool pick_artists_can_continue(size_t picks) { return picks >= 3; }

bool pick_artists_enter_continues(size_t enter_presses, size_t picks, bool search_field_focused) {
    return enter_presses > 0 && pick_artists_can_continue(picks) && !search_field_focused;
}

void follow_picked_artists(std::vector<ArtistInfo>& followed, const std::vector<ArtistInfo>& picks) {
    // Starts with the followed ids and grows with each pick taken, so a pick repeated in the list
    // is added once. Followed A, B and picks C, A, D give C, D, A, B.
    std::unordered_set<std::string> have;
    for (const ArtistInfo& a : followed)
        have.insert(a.id);
    std::vector<ArtistInfo> front;
    for (const ArtistInfo& a : picks)
        if (have.insert(a.id).second)
            front.push_back(a);
    followed.insert(followed.begin(), front.begin(), front.end());
}

PickerStart pick_artists_start_rule(bool artists_picked, size_t followed, size_t played_artists) {
    if (artists_picked)
        return PickerStart::Nothing;
    // Checked after the flag, so a library already marked is left alone whatever it holds.
    if (followed > 0 || played_artists >= 5)
        return PickerStart::MarkPicked;
    return PickerStart::Open;
}

} // namespace vorna
