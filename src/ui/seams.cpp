// Stand-ins for the play queue, the song actions and the pages (see seams.h).
#include "ui/seams.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app.h"
#include "audio/loader.h"
#include "base/tr.h"
#include "library/changes.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

AudioKind kind_of_file(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".mp3")
        return AudioKind::Mp3;
    if (ext == ".flac")
        return AudioKind::Flac;
    if (ext == ".wav")
        return AudioKind::Wav;
    if (ext == ".ogg" || ext == ".opus")
        return AudioKind::Ogg;
    return AudioKind::Mp4;
}

// A song's file on this computer: a "local:" song's own path, or its download.
std::optional<std::filesystem::path> file_of(const App& app, const Track& song) {
    if (song.id.starts_with("local:"))
        return std::filesystem::path(song.id.substr(6));
    if (auto it = app.saved.downloads.find(song.id); it != app.saved.downloads.end())
        return it->second;
    return std::nullopt;
}

bool loaded(const App& app) {
    const LoadStatus::Kind kind = app.player->load_status().kind;
    return kind != LoadStatus::Kind::None && kind != LoadStatus::Kind::Failed;
}

void set_paused(App& app, bool paused) {
    std::lock_guard lock(app.player->state->mutex);
    PlayerState& s = app.player->state->state;
    s.paused = paused;
    if (!paused && s.pending_seek)
        return;
    for (auto& sink : s.sinks)
        paused ? sink->pause() : sink->play();
}

} // namespace

void play_current(App& app, gui::Ctx& ctx) {
    if (app.queue_pos >= app.queue.size())
        return;
    const Track song = app.queue[app.queue_pos];
    app.now_playing = song;
    app.playback_ended = false;
    app.seek_drag.reset();
    AudioPlayer& player = *app.player;
    if (!player.has_output())
        return;
    const uint64_t generation = player.load_generation->fetch_add(1) + 1;
    gui::RepaintHandle repaint = ctx.repaint();
    {
        std::lock_guard lock(player.state->mutex);
        PlayerState& s = player.state->state;
        for (auto& sink : s.sinks)
            sink->clear();
        s.current.reset();
        s.pending.reset();
        s.pending_seek.reset();
        s.paused = false;
        s.repaint = [repaint] { repaint.request_repaint(); };
    }
    {
        std::lock_guard lock(player.load_status_slot->mutex);
        player.load_status_slot->value = LoadStatus::stage(std::string(tr("Getting ready…")), generation);
    }
    const std::optional<std::filesystem::path> file = file_of(app, song);
    SongLoad load;
    load.id = song.id;
    load.duration = std::chrono::seconds(song.duration);
    load.load_status = player.load_status_slot;
    load.ui = [repaint] { repaint.request_repaint(); };
    load.load_generation = player.load_generation;
    load.resolver = [file](const StatusCallback&) -> Result<ResolvedStream> {
        std::error_code ec;
        if (!file || !std::filesystem::is_regular_file(*file, ec))
            return fail(std::string(tr("This file was moved or deleted.")));
        ResolvedStream stream;
        stream.url = "file://" + file->string();
        stream.kind = kind_of_file(*file);
        return stream;
    };
    load.toast_text = player.toast_text;
    load.start_timing = player.start_timing;
    load.dsp = player.dsp;
    load.player = player.state;
    load.generation = generation;
    start_song_loader(std::move(load));
    player.set_volume(app.saved.volume);
}

void toggle_play_pause(App& app, gui::Ctx& ctx) {
    if (!app.now_playing)
        return;
    if (!app.playback_ended && loaded(app)) {
        set_paused(app, !app.player->is_paused());
        return;
    }
    if (app.queue.empty() || app.queue_pos >= app.queue.size() || app.queue[app.queue_pos].id != app.now_playing->id) {
        app.queue = {*app.now_playing};
        app.queue_pos = 0;
    }
    play_current(app, ctx);
}

void play_next(App& app, gui::Ctx& ctx) {
    if (app.queue.empty())
        return;
    if (app.queue_pos + 1 < app.queue.size()) {
        ++app.queue_pos;
    } else if (app.saved.repeat == Repeat::All) {
        app.queue_pos = 0;
    } else {
        return;
    }
    play_current(app, ctx);
}

void toggle_shuffle(App& app) {
    app.saved.shuffle = !app.saved.shuffle;
}

void seek_fraction(App& app, float fraction) {
    if (!app.now_playing || app.playback_ended || std::isnan(fraction))
        return;
    const uint32_t d = app.player->duration(&*app.now_playing, app.playback_ended);
    const double secs = static_cast<double>(std::clamp(fraction, 0.0f, 1.0f)) * d;
    app.player->seek(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(secs)));
}

void toggle_like(App& app, const Track& song, gui::Ctx& ctx) {
    const auto now = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::string text = vorna::toggle_like(app.saved, app.liked_ids, song, now);
    app.toast(std::string(tr(text)), ctx);
}

void song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx) {
    (void)songs;
    for (SongAction& action : actions) {
        if (auto* a = action.get<song_actions::OpenSongAlbum>())
            app.open_song_album(a->track, ctx);
        else if (auto* like = action.get<song_actions::ToggleLike>())
            toggle_like(app, like->track, ctx);
    }
}

std::string page_title_text(const App& app) {
    using K = Page::Kind;
    const Page& p = app.page;
    switch (p.kind) {
    case K::Home:
        return std::string(tr("Home"));
    case K::Charts:
        return std::string(tr("Charts"));
    case K::Search:
        return p.text;
    case K::Liked:
        return std::string(tr("Liked Songs"));
    case K::LikedAlbums:
        return std::string(tr("Liked Albums"));
    case K::LikedPlaylists:
        return std::string(tr("Liked Playlists"));
    case K::FollowedArtists:
        return std::string(tr("Your Artists"));
    case K::Recent:
        return std::string(tr("Recently Played"));
    case K::Queue:
        return std::string(tr("Queue"));
    case K::Local:
        return p.index < app.saved.playlists.size() ? app.saved.playlists[p.index].name : std::string();
    case K::LocalFiles:
        return std::string(tr("Local Files"));
    case K::Settings:
        return std::string(tr("Settings"));
    case K::Lyrics:
        return std::string(tr("Lyrics"));
    default:
        return std::string(page_kind_name(p.kind));
    }
}

void page_contents(App& app, gui::Ui& ui) {
    const gui::Galley g = gui::layout_elided(ui.ctx(), page_title_text(app), font(family_bold, 26),
                                             look().colors.text, ui.available_width());
    const ImRect r = ui.reserve(ImVec2(g.size.x, 34));
    ui.painter().text(r.Min, g);
}

} // namespace vorna::ui
