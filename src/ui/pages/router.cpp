#include "ui/pages/router.h"

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/tr.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/lyrics_page.h"
#include "ui/pages/artist.h"
#include "ui/pages/catalogue_lists.h"
#include "ui/pages/charts.h"
#include "ui/pages/diagnostics.h"
#include "ui/pages/online.h"
#include "ui/pages/profile.h"
#include "ui/pages/queue_page.h"
#include "ui/pages/seams.h"
#include "ui/pages/search.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/song_list.h"
#include "ui/pages/song_page.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"

namespace vorna::pages {

PageDataBox page_data_step(App& app, gui::Ui& ui) {
    const auto key = page_cache_key(app.page, app.chart_genre);
    if (!key)
        return nullptr;
    if (!app.page_cache.count(*key))
        app.load_current_page(ui.ctx());
    auto found = app.page_cache.find(*key);
    if (found == app.page_cache.end() || found->second.loading()) {
        if (found == app.page_cache.end())
            app.page_cache.emplace(*key, PageEntry{});
        ui.add_space(24);
        skeleton_rows(ui, 10);
        return nullptr;
    }
    if (const std::string* error = found->second.error()) {
        // The text is copied: the reload below drops the entry it lives in.
        const std::string message = *error;
        if (empty_state(ui, icon(0xE4E2), "Something went wrong", message, "Try again"))
            app.reload_page(ui.ctx());
        return nullptr;
    }
    // Ready: the data is shared, so the entry stays in the cache untouched while the page draws.
    return std::get<PageEntry::Ready>(found->second.state).data;
}

} // namespace vorna::pages

namespace vorna {

void App::page_router(gui::Ui& area) {
    using K = Page::Kind;
    const Page shown = page; // a page that navigates while drawing changes the next frame only
    switch (shown.kind) {
    case K::Liked: {
        if (!liked_snapshot) {
            // The library's own list, not a copy: the page only reads it while drawing, and the
            // actions that change it run after the table (see collection_page). The list changed
            // since the last frame, so what the page worked out for it is worked out again.
            liked_snapshot =
                std::shared_ptr<const std::vector<Track>>(std::shared_ptr<const void>(), &saved.liked);
            page_frame_cache.genres_done.reset();
            page_frame_cache.imports_done.reset();
            page_frame_cache.ahead_key = {};
        }
        const auto snapshot = liked_snapshot;
        collection_page(area, tr("Liked Songs"), pages::song_count_text(snapshot->size()), icon(0xE2A8), *snapshot,
                        std::nullopt);
        break;
    }
    case K::Local: {
        if (shown.index >= saved.playlists.size())
            break; // the playlist was deleted
        const LocalPlaylist& list = saved.playlists[shown.index];
        const std::string detail =
            fmt::format("Your playlist · {} · {}", pages::song_count_text(list.tracks.size()),
                        pages::total_duration_text(list.tracks));
        // The name is the user's own text: shown as typed, never translated.
        const std::string name = list.name;
        collection_page(area, name, detail, icon(0xE6AA), list.tracks, static_cast<size_t>(shown.index));
        break;
    }
    case K::LocalFiles:
        if (local_scanning && local_tracks.empty()) {
            pages::page_title(area, "Local Files");
            skeleton_rows(area, 8);
            break;
        }
        {
            const auto dir = music_dir();
            collection_page(area, tr("Local Files"), dir ? dir->string() : std::string(), icon(0xE25A), local_tracks,
                            std::nullopt);
        }
        break;
    case K::Recent:
        pages::recent_page(*this, area);
        break;
    case K::LikedAlbums:
        pages::liked_albums_page(*this, area);
        break;
    case K::LikedPlaylists:
        pages::liked_playlists_page(*this, area);
        break;
    case K::FollowedArtists:
        pages::followed_artists_page(*this, area);
        break;
    case K::Queue:
        pages::queue_page(*this, area);
        break;
    case K::Song:
        pages::song_page_arm(*this, area, shown.text);
        break;
    case K::Playlist:
        if (const auto data = pages::page_data_step(*this, area))
            if (const auto* list = data->get<PageData::Playlist>())
                pages::playlist_page(*this, area, *list);
        break;
    case K::Album:
        if (const auto data = pages::page_data_step(*this, area))
            if (const auto* album = data->get<PageData::Album>())
                pages::album_page(*this, area, *album);
        break;
    case K::Mix:
        if (const auto data = pages::page_data_step(*this, area))
            if (const auto* mix = data->get<PageData::Songs>())
                pages::mix_page(*this, area, shown.text, mix->tracks);
        break;
    case K::Public:
        pages::public_page_arm(*this, area);
        break;
    case K::User:
        pages::user_page_arm(*this, area);
        break;
    case K::Charts:
        pages::charts_page(*this, area);
        break;
    case K::Search:
        pages::search_page(*this, area, shown.text);
        break;
    case K::Artist:
        if (const auto data = pages::page_data_step(*this, area))
            if (const auto* artist = data->get<PageData::Artist>())
                pages::artist_page(*this, area, *artist);
        break;
    case K::Settings:
        pages::settings_page_ui(*this, area);
        break;
    case K::Profile:
        profile_page_ui(*this, area);
        break;
    case K::Lyrics:
        ui::lyrics_page(*this, area);
        break;
    case K::Home:
        home_page(area);
        break;
    case K::Diagnostics:
        pages::diagnostics_page_ui(*this, area);
        break;
    }
}

} // namespace vorna
