// What song rows, tables and menus asked for during the frame, carried out in order.
#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "app/jobs/jobs_hover.h"
#include "base/perf.h"
#include "base/tr.h"
#include "net/net.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// Dispatches each action on the type its variant holds, through lambdas joined into one visitor.
// They change the app's state directly: the queue, likes, playlists, row selection and downloads.
// Rows in queue actions count from the song after the current one, so queue_pos + 1 turns them
// into indexes. Actions run one after another, and each sees what the earlier ones changed.
// Credits and hovered links are looked up in jobs, the first answering through a channel and the
// second working with tables shared under mutexes.
template <class... F> struct Overload : F... {
    using F::operator()...;
};
// Lets Overload{...} work out its base types from the lambdas, whose types have no names to write
// out.
template <class... F> Overload(F...) -> Overload<F...>;

// An album whose id is not all digits counts as none here, so PrefetchPage falls back to the
// song's own page.
bool is_album_number(const Track& song) { return song.album && all_ascii_digits(song.album->id); }

// A stored download may name any path (a restored backup sets it): only a regular file inside the
// offline folder is deleted, never one reached through a symbolic link.
bool deletable_download(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // symlink_status examines the link itself rather than its target, so a link does not pass as a
    // regular file. An error counts as a refusal, here and below.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec)
        return false;
    fs::path real_folder = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // Links among the parent folders are followed, so the file is judged by where it really lies
    // and not by how its path is spelled.
    fs::path real_parent = fs::weakly_canonical(path.parent_path(), ec);
    if (ec)
        return false;
    // With the folder /m/off, a parent of /m/off gives "." and /m/off/a gives "a", and both pass;
    // /m/off2 gives "../off2" and is refused. An empty result means there is no relative path.
    auto rel = real_parent.lexically_relative(real_folder);
    return !rel.empty() && *rel.begin() != "..";
}

std::string share_link(const Track& song, ShareService service, const std::optional<std::string>& video) {
    // The search is the fallback wherever no direct link can be made; for Spotify it is the only
    // form used.
    const std::string search = url_encode(song.artist.name + " " + song.title);
    switch (service) {
    case ShareService::YouTube:
        if (video && !video->starts_with("sc:") && valid_youtube_id(*video))
            return "https://www.youtube.com/watch?v=" + *video;
        return "https://www.youtube.com/results?search_query=" + search;
    case ShareService::Spotify:
        return "https://open.spotify.com/search/" + search;
    case ShareService::Deezer:
        // An id starting with "dz:+" gets the search link even when catalog_number finds a number
        // in it.
        if (auto number = catalog_number(song.id); number && !song.id.starts_with("dz:+"))
            return fmt::format("https://www.deezer.com/track/{}", *number);
        return "https://www.deezer.com/search/" + search;
    }
    return {};
}

} // namespace

// The actions are taken by value so that a handler may move out of them, as NewPlaylistWithSongs
// does. The songs must be the list the rows refer to, since Play and RemoveFromPlaylist index it
// by row. A return inside a handler ends that action alone, and the loop goes on.
void App::song_menu_action(std::vector<SongAction> actions, const std::vector<Track>& songs, gui::Ctx& ctx) {
    using namespace song_actions;
    for (SongAction& action : actions) {
        std::visit(
            Overload{
                [&](Play& a) {
                    // On the queue page the queue is kept and only the position moves: at
                    // queue_pos 3, row 1 leads to index 5.
                    if (page.kind == Page::Kind::Queue) {
                        queue_pos = queue_pos + a.row + 1;
                        play_current(ctx);
                    } else {
                        play_list(songs, a.row, ctx);
                    }
                },
                [&](PrepareLink& a) { start_hover_lookup(a.track); },
                [&](PrefetchPage& a) {
                    prefetch_page(is_album_number(a.track) ? Page::album(a.track.album->id) : Page::song(a.track.id),
                                  ctx);
                },
                [&](Move& a) {
                    const size_t first = queue_pos + 1;
                    // The empty check has to come first, because size() - 1 would wrap round at
                    // zero.
                    if (queue.empty() || first > queue.size() - 1)
                        return;
                    const size_t last = queue.size() - 1;
                    const size_t source = first + a.row;
                    if (source > last)
                        return;
                    // Signed arithmetic lets an upward move pass below zero before the clamp. With
                    // queue_pos 2 and seven songs the range is 3 to 6, so source 4 with offset -3
                    // wants 1 and lands on 3, still behind the current song.
                    const int64_t wanted = static_cast<int64_t>(source) + a.offset;
                    const size_t target = static_cast<size_t>(
                        std::clamp<int64_t>(wanted, static_cast<int64_t>(first), static_cast<int64_t>(last)));
                    if (target == source)
                        return;
                    Track song = std::move(queue[source]);
                    queue.erase(queue.begin() + static_cast<ptrdiff_t>(source));
                    // The target is the final index in both directions, because the song has
                    // already left the queue. It may equal the shortened size, which inserts at
                    // the end.
                    queue.insert(queue.begin() + static_cast<ptrdiff_t>(target), std::move(song));
                },
                [&](PlayNext& a) {
                    // Once asked for by hand, the song no longer counts as added by autoplay, so
                    // skipping it early leaves its artist in the pool.
                    autoplay_added.erase(a.track.id);
                    const size_t at = queue.empty() ? 0 : std::min(queue_pos + 1, queue.size());
                    queue.insert(queue.begin() + static_cast<ptrdiff_t>(at), a.track);
                    // The plain order gets the song too, at its end; otherwise turning shuffle off
                    // would lose it.
                    if (unshuffled_queue)
                        unshuffled_queue->push_back(a.track);
                    toast(fmt::format("“{}” will play next", a.track.title), ctx);
                    if (!now_playing) {
                        queue_pos = 0;
                        play_current(ctx);
                    }
                },
                [&](AddToQueue& a) {
                    autoplay_added.erase(a.track.id);
                    // The song goes behind those chosen by hand but ahead of the first autoplay
                    // song still to come. With queue_pos 1 and autoplay songs at 4 and 5 it is
                    // inserted at 4; with none it goes to the end.
                    size_t at = queue.size();
                    for (size_t i = queue_pos + 1; i < queue.size(); ++i)
                        if (autoplay_added.contains(queue[i].id)) {
                            at = i;
                            break;
                        }
                    queue.insert(queue.begin() + static_cast<ptrdiff_t>(at), a.track);
                    if (unshuffled_queue)
                        unshuffled_queue->push_back(a.track);
                    toast("Added to queue", ctx);
                    if (!now_playing) {
                        queue_pos = at;
                        play_current(ctx);
                    }
                },
                [&](ToggleLike& a) { toggle_like(a.track, ctx); },
                [&](AddToPlaylist& a) {
                    if (a.playlist >= saved.playlists.size())
                        return;
                    LocalPlaylist& p = saved.playlists[a.playlist];
                    if (std::any_of(p.tracks.begin(), p.tracks.end(), [&](const Track& t) { return t.id == a.track.id; })) {
                        toast(fmt::format("Already in “{}”", p.name), ctx);
                        return;
                    }
                    p.added[a.track.id] = unix_now();
                    p.tracks.push_back(a.track);
                    toast(fmt::format("Added to “{}”", p.name), ctx);
                },
                [&](NewPlaylistWithSong& a) { new_playlist_dialog.emplace(std::string(), std::vector<Track>{a.track}); },
                [&](NewPlaylistWithSongs& a) { new_playlist_dialog.emplace(std::string(), std::move(a.tracks)); },
                [&](Like& a) {
                    // Unlike ToggleLike this only adds, so a song already liked keeps its place
                    // and its added time.
                    if (liked_ids.contains(a.track.id))
                        return;
                    liked_snapshot.reset();
                    liked_ids.insert(a.track.id);
                    saved.liked_added[a.track.id] = unix_now();
                    saved.liked.insert(saved.liked.begin(), a.track);
                },
                [&](Select& a) {
                    // Row numbers mean something only within their own table, so a click in
                    // another one drops the old rows and anchor, then goes on below as a single
                    // click.
                    if (a.table != selection_list) {
                        selection_list = a.table;
                        selected_rows.clear();
                        selection_anchor.reset();
                    } else if (a.range && selection_anchor) {
                        // The return below leaves the anchor where it was, so the next range
                        // starts from the same row: with anchor 5, row 2 selects 2 to 5, and row 8
                        // after it selects 5 to 8. With toggle, the range is added to the rows
                        // already selected.
                        if (!a.toggle)
                            selected_rows.clear();
                        for (size_t i = std::min(*selection_anchor, a.row); i <= std::max(*selection_anchor, a.row); ++i)
                            selected_rows.insert(i);
                        return;
                    }
                    if (a.toggle) {
                        // erase returns how many rows it removed, so 0 means the row was not
                        // selected and is added instead.
                        if (!selected_rows.erase(a.row))
                            selected_rows.insert(a.row);
                    } else {
                        selected_rows = {a.row};
                    }
                    selection_anchor = a.row;
                },
                [&](SelectAll& a) {
                    selection_list = a.table;
                    selected_rows.clear();
                    for (size_t i = 0; i < a.count; ++i)
                        selected_rows.insert(i);
                    selection_anchor = 0;
                },
                [&](ClearSelection&) { selected_rows.clear(); },
                [&](GoToSong& a) {
                    // The track is stored before navigating because the page is given only its id.
                    song_page_tracks.insert_or_assign(a.track.id, a.track);
                    navigate(Page::song(a.track.id), ctx);
                },
                [&](OpenArtist& a) { open_artist(a.artist, ctx); },
                [&](RemoveFromPlaylist& a) {
                    // The row is one of the shown list, which may be filtered or sorted: the song goes by id.
                    if (page.kind != Page::Kind::Local || page.index >= saved.playlists.size() || a.row >= songs.size())
                        return;
                    LocalPlaylist& p = saved.playlists[page.index];
                    const std::string& id = songs[a.row].id;
                    auto it = std::find_if(p.tracks.begin(), p.tracks.end(), [&](const Track& t) { return t.id == id; });
                    if (it == p.tracks.end())
                        return;
                    // Copied because the erase destroys the element, while its id is still needed
                    // for the check after it.
                    const std::string removed = it->id;
                    p.tracks.erase(it);
                    // The added time stays while another copy of the song is in the playlist.
                    if (std::none_of(p.tracks.begin(), p.tracks.end(), [&](const Track& t) { return t.id == removed; }))
                        p.added.erase(removed);
                },
                [&](RemoveFromQueue& a) {
                    const size_t source = queue_pos + 1 + a.row;
                    if (source >= queue.size())
                        return;
                    const std::string id = queue[source].id;
                    queue.erase(queue.begin() + static_cast<ptrdiff_t>(source));
                    if (unshuffled_queue) {
                        // Removed from the plain order as well, or turning shuffle off would bring
                        // the song back. Only the first match goes, so a second copy stays.
                        auto it = std::find_if(unshuffled_queue->begin(), unshuffled_queue->end(),
                                               [&](const Track& t) { return t.id == id; });
                        if (it != unshuffled_queue->end())
                            unshuffled_queue->erase(it);
                    }
                },
                [&](GoToArtist& a) { open_song_artist(a.track, ctx); },
                [&](GoToAlbum& a) { navigate(Page::album(a.album_id), ctx); },
                [&](ViewCredits& a) { start_credits_lookup(a.track, ctx); },
                [&](Share& a) {
                    std::string link;
                    {
                        // The lock covers the table look-up and the building of the link; the
                        // clipboard and the toast come after its release.
                        std::lock_guard lock(found_video_ids->mutex);
                        std::optional<std::string> video;
                        if (auto it = found_video_ids->ids.find(a.track.id); it != found_video_ids->ids.end())
                            video = it->second;
                        link = share_link(a.track, a.service, video);
                    }
                    ctx.copy_text(std::move(link));
                    toast("Link copied", ctx);
                },
                [&](OpenSongAlbum& a) { open_song_album(a.track, ctx); },
                [&](Download& a) { download_songs({a.track}, ctx); },
                [&](RemoveDownload& a) {
                    // A waiting download is dropped even when no file is recorded. Further down,
                    // the record goes even if deletable_download refuses the file, which then
                    // stays on disk.
                    std::erase_if(download_queue, [&](const Track& t) { return t.id == a.track.id; });
                    auto it = saved.downloads.find(a.track.id);
                    if (it == saved.downloads.end())
                        return;
                    fs::path path = it->second;
                    saved.downloads.erase(it);
                    if (deletable_download(path, saved.settings.offline_folder())) {
                        std::error_code ec;
                        fs::remove(path, ec);
                    }
                    toast(std::string(tr("Remove download")), ctx);
                },
            },
            action.value);
    }
}

void App::start_credits_lookup(const Track& song, gui::Ctx& ctx) {
    auto [tx, rx] = make_channel<CreditsResult>();
    std::optional<uint64_t> number = catalog_number(song.id);
    gui::RepaintHandle repaint = ctx.repaint();
    // The job owns the sending end. The receiver is kept only if the job started; otherwise the
    // state goes straight to failed.
    bool started = start_job("credits", [number, tx = std::move(tx), repaint, calls = job_calls()] {
        credits_lookup_job(number, tx, [repaint](double d) { repaint.request_repaint_after(d); }, calls);
    });
    credits_song = song;
    credits_state = CreditsLoading{};
    // The receiver of an earlier look-up is dropped, so its late answer cannot be shown for this
    // song.
    credits_rx.reset();
    if (started)
        credits_rx = std::move(rx);
    else
        credits_state = CreditsFailed{"The credits couldn't be loaded."};
}

// Looks up a link before the song is asked for, unless one of the checks shows that it would be of
// no use. The three mutexes are taken one at a time and none is held while the job is started.
void App::start_hover_lookup(const Track& song) {
    if (perf_mode() == Mode::UltraLow)
        return;
    const auto now_time = now();
    {
        std::lock_guard lock(ready_links->mutex);
        // A link that is no longer fresh does not count, so the look-up goes on for it.
        if (auto it = ready_links->links.find(song.id);
            it != ready_links->links.end() && ReadyLinks::fresh(it->second.second, now_time))
            return;
    }
    if (song.id.starts_with("local:") || saved.downloads.contains(song.id))
        return;
    const JobCalls& calls = job_calls();
    if (calls.cache_has && calls.cache_has(song.id))
        return;
    if (now_playing && now_playing->id == song.id)
        return;
    {
        std::lock_guard lock(links_in_progress->mutex);
        if (links_in_progress->ids.contains(song.id))
            return;
    }
    if (calls.ytdlp_prewarm)
        calls.ytdlp_prewarm(saved.settings.stream_quality);
    {
        std::lock_guard lock(hover_latest->mutex);
        // Checking and setting under one lock makes repeated requests for the same song start one
        // job. The job gets hover_latest too, so it can see which song was asked for last.
        if (hover_latest->id == song.id)
            return;
        hover_latest->id = song.id;
    }
    HoverJob job{song,          hover_latest,       link_slots, links_in_progress, ready_links, found_video_ids,
                 saved.settings.stream_quality, options_.monotonic};
    if (!start_job("hover-link", [job = std::move(job), calls] { hover_link_job(job, calls); })) {
        std::lock_guard lock(hover_latest->mutex);
        // With no job running, the id is withdrawn so that a later hover can try again, but only
        // if it still names this song.
        if (hover_latest->id == song.id)
            hover_latest->id.reset();
    }
}

} // namespace vorna
