// The App's side of the playlist dialogs: creating, renaming and deleting the user's playlists.
// Their toasts stay in English in every UI language, as the dialogs do. Also the first-run setup's
// "Run again".
#include <unordered_set>

#include <fmt/format.h>

#include "app/app.h"
#include "base/unicode.h"
#include "gui/textures.h"

namespace vorna {

namespace {
// A page of the deleted playlist becomes Home (or none); pages after it move one down.
bool repoint(Page& p, size_t index) {
    if (p.kind != Page::Kind::Local)
        return true;
    if (p.index == index)
        return false;
    if (p.index > index)
        --p.index;
    return true;
}
} // namespace

void App::create_playlist(std::string name, std::vector<Track> songs, gui::Ctx& ctx) {
    std::string trimmed(trim_white_space(name));
    if (trimmed.empty())
        trimmed = fmt::format("My Playlist #{}", saved.playlists.size() + 1);
    const uint64_t now = unix_now();
    LocalPlaylist list;
    list.name = trimmed;
    std::unordered_set<std::string> seen;
    for (Track& song : songs) {
        list.added[song.id] = now;
        if (seen.insert(song.id).second)
            list.tracks.push_back(std::move(song));
    }
    saved.playlists.push_back(std::move(list));
    toast(fmt::format("Created \u201c{}\u201d", trimmed), ctx);
    navigate(Page::local(saved.playlists.size() - 1), ctx);
}

void App::rename_playlist(size_t index, std::string_view name) {
    if (index >= saved.playlists.size())
        return;
    const std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty())
        return;
    saved.playlists[index].name = std::string(trimmed);
}

void App::delete_playlist(size_t index, gui::Ctx& ctx) {
    if (index >= saved.playlists.size())
        return;
    const std::string name = saved.playlists[index].name;
    saved.playlists.erase(saved.playlists.begin() + static_cast<std::ptrdiff_t>(index));
    if (!repoint(page, index))
        page = Page(Page::Kind::Home);
    for (auto* list : {&back, &forward})
        for (Page& p : *list)
            if (!repoint(p, index))
                p = Page(Page::Kind::Home);
    if (playing_page && !repoint(*playing_page, index))
        playing_page.reset();
    // A crop editor open for a cover follows its playlist, and closes with it.
    if (crop)
        if (auto* target = std::get_if<crop::PlaylistCover>(&crop->target)) {
            if (target->index == index) {
                if (crop->preview_texture)
                    ctx.textures().free(*crop->preview_texture);
                crop.reset();
            } else if (target->index > index) {
                --target->index;
            }
        }
    toast(fmt::format("Deleted \u201c{}\u201d", name), ctx);
}

void App::restart_setup() {
    if (setup && setup->account_rx)
        setup_account_rx = std::move(setup->account_rx);
    setup.emplace();
}

} // namespace vorna
