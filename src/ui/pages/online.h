#pragma once
// The accounts server's pages: a public playlist (hero, description, play, heart, share link, the
// web site, Save a copy, Report) and another user's page (hero, the profile's buttons, the public
// playlists). The records and calls are the accounts client's; the pages reach them through the
// small table below, whose empty entries mean the program's own (tests put recorders there).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/track.h"

namespace vorna {
class App;
struct PageData;
}

namespace vorna::pages {

// What the public playlist page reads of the server's record.
struct PublicView {
    std::string id; // the public id
    std::string name;
    std::string description;
    std::string username; // the owner
    std::optional<std::string> cover;
    std::vector<Track> tracks;
};

// One of a user's public playlists, and the user page's data.
struct ListedView {
    std::string id;
    std::string name;
    std::optional<std::string> cover;
    uint64_t count = 0;
};
struct UserView {
    std::string username;
    std::string bio;
    std::optional<std::string> avatar;
    uint64_t created = 0; // Unix seconds
    std::vector<ListedView> playlists;
};

struct OnlineSeams {
    // The page data of a Public or User page in the pages' form, none for other data.
    std::function<std::optional<PublicView>(const PageData&)> public_of;
    std::function<std::optional<UserView>(const PageData&)> user_of;
    // Starts the report of a public playlist (the accounts client's report job).
    std::function<void(App&, const std::string& public_id, gui::Ctx&)> report_playlist;
    // The profile's button row of a user page (the accounts client's user_page_actions when empty).
    std::function<void(gui::Ctx&, gui::Ui&, const UserView&, App&, bool is_me)> user_page_actions;
    // The signed-in user's name, none when signed out.
    std::function<std::optional<std::string>(const App&)> signed_in_name;
};
OnlineSeams& online_seams(); // UI thread only

// Songs other users may not hand over (files of someone's computer) and picture links that are not
// http(s) are dropped.
PublicView safe_public_view(PublicView view);

// The liked-playlist record of a listed public playlist: id "vorna:" and the public id.
PlaylistInfo public_playlist_view(const ListedView& listed, std::string_view owner);

// The first of the name, "name (2)", "name (3)", ... that no own playlist has.
std::string copy_name(std::string_view name, const std::vector<LocalPlaylist>& playlists);
// Appends the copy (songs in order, each added now) and says the new name.
std::string save_public_copy(App& app, const PublicView& view, uint64_t now);

// "Mar 2024" from Unix seconds, by the UTC day (month word translated).
std::string joined_month(uint64_t created);
// The user hero's detail: the bio first when there is one, the count of public playlists, the join.
std::string user_detail(const UserView& user);

// The view is shared: the page keeps the layout of its description while the same view is shown.
void public_playlist_page(App& app, gui::Ui& ui, const std::shared_ptr<const PublicView>& view);
void user_page(App& app, gui::Ui& ui, const UserView& user);

// The router's arms: the page-data protocol, then the page when the data reads.
void public_page_arm(App& app, gui::Ui& ui);
void user_page_arm(App& app, gui::Ui& ui);

} // namespace vorna::pages
