// The new-playlist, rename and delete dialogs on the whole headless App, and the App methods
// behind them.
#include <gtest/gtest.h>

#include "dialogs_harness.h"
#include "ui/crop/crop_dialog.h"
#include "ui/pages/profile_editor.h"

namespace vorna {
namespace {

// The title comes from the id, "dz:1" giving "Song dz:1", and two calls with one id make the same
// song twice.
Track song(std::string id) {
    Track t;
    t.id = std::move(id);
    t.title = "Song " + t.id;
    t.duration = 200;
    return t;
}

LocalPlaylist named(std::string name) {
    LocalPlaylist p;
    p.name = std::move(name);
    return p;
}

class PlaylistDialogs : public test::DialogsHarness {
protected:
    // Stores playlists "List 0" up to "List n-1" as the library. It comes before begin(), so the
    // App starts with them.
    void with_playlists(int n) {
        Saved saved;
        for (int i = 0; i < n; ++i)
            saved.playlists.push_back(named("List " + std::to_string(i)));
        stored_library(saved);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : app->saved.playlists)
            out.push_back(p.name);
        return out;
    }
};

TEST_F(PlaylistDialogs, TypedNameIsTrimmedAndEnterCreatesAndOpensThePlaylist) {
    with_playlists(1);
    begin();
    // The first song is repeated at the end to check that creating drops the second copy and keeps
    // the order of the rest.
    app->new_playlist_dialog.emplace(std::string(), std::vector<Track>{song("dz:1"), song("dz:2"), song("dz:1")});
    frames(3);
    EXPECT_TRUE(drew("New playlist"));
    type("  Road trip ");
    key(test::key_enter);
    EXPECT_FALSE(app->new_playlist_dialog);
    ASSERT_EQ(app->saved.playlists.size(), 2u);
    const LocalPlaylist& made = app->saved.playlists[1];
    EXPECT_EQ(made.name, "Road trip");
    ASSERT_EQ(made.tracks.size(), 2u); // the repeated song kept once
    EXPECT_EQ(made.tracks[0].id, "dz:1");
    EXPECT_EQ(made.tracks[1].id, "dz:2");
    // One entry for each track kept, not for each track passed in: two here, not three.
    EXPECT_EQ(made.added.size(), 2u);
    // The new playlist is appended, so after the one stored playlist its position is 1.
    EXPECT_EQ(app->page, Page::local(1));
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Created \u201cRoad trip\u201d");
}

TEST_F(PlaylistDialogs, BlankNamesAreNumberedFromTheListLength) {
    with_playlists(3);
    begin();
    // The last blank holds an ideographic space and a tab, so trimming has to know more than ASCII
    // spaces.
    for (const char* blank : {"", "   ", "\u3000\t"}) {
        app->create_playlist(blank, {}, ctx());
        // The number is the list's length with the new playlist counted: three are stored, so the
        // blanks become #4, #5 and #6.
        EXPECT_EQ(app->saved.playlists.back().name, "My Playlist #" + std::to_string(app->saved.playlists.size()))
            << "for \"" << blank << "\"";
    }
    app->create_playlist("List 0", {}, ctx()); // a taken name is accepted
    EXPECT_EQ(app->saved.playlists.back().name, "List 0");
}

TEST_F(PlaylistDialogs, CancelAndEscapeCloseWithoutCreating) {
    with_playlists(0);
    begin();
    app->new_playlist_dialog.emplace(std::string("x"), std::vector<Track>{song("dz:1")});
    frames(3);
    ASSERT_TRUE(click("Cancel"));
    EXPECT_FALSE(app->new_playlist_dialog);
    app->new_playlist_dialog.emplace(std::string("x"), std::vector<Track>{song("dz:1")});
    frames(3);
    key(test::key_escape);
    EXPECT_FALSE(app->new_playlist_dialog);
    EXPECT_TRUE(app->saved.playlists.empty());
}

TEST_F(PlaylistDialogs, RenameKeepsTheOldNameForBlankTextAndIgnoresAPositionPastTheList) {
    with_playlists(2);
    begin();
    app->rename_playlist(0, "  New name  ");
    app->rename_playlist(1, " \t ");
    // Blank after trimming, so "List 1" stays.
    app->rename_playlist(7, "Nope");
    EXPECT_EQ(names(), (std::vector<std::string>{"New name", "List 1"}));

    // The form holds the playlist's position and the text being edited. The long name must come
    // through the dialog and Save uncut.
    app->rename_playlist_form = std::pair<size_t, std::string>(1, std::string(10000, 'a'));
    frames(3);
    ASSERT_TRUE(click("Save"));
    EXPECT_FALSE(app->rename_playlist_form);
    EXPECT_EQ(app->saved.playlists[1].name.size(), 10000u);
}

TEST_F(PlaylistDialogs, EnterRightAfterTheDeleteConfirmationOpensDeletesNothing) {
    with_playlists(2);
    begin();
    app->delete_playlist_confirm = 1;
    frames(3);
    EXPECT_TRUE(drew("Delete playlist?"));
    // Enter only closes the confirmation, so a key press carried over from whatever opened it
    // can't cost a playlist. Deleting takes the click on the button further down.
    key(test::key_enter);
    EXPECT_FALSE(app->delete_playlist_confirm);
    EXPECT_EQ(app->saved.playlists.size(), 2u);

    app->delete_playlist_confirm = 1;
    frames(3);
    ASSERT_TRUE(click("Delete"));
    EXPECT_EQ(names(), (std::vector<std::string>{"List 0"}));
    EXPECT_EQ(app->toast_slot->text, "Deleted \u201cList 1\u201d");
}

// Pages name playlists by position, so each deletion has to shift or replace the pages held as
// current, playing, back and forward; otherwise they would show a different playlist.
TEST_F(PlaylistDialogs, DeletingRepointsThePagesThatShowedPlaylists) {
    struct Case {
        uint64_t deleted;
        Page current;
        Page current_after;
        std::optional<Page> playing_after;
    };
    const Page home(Page::Kind::Home);
    // Deleting 2 moves position 5 down to 4. Deleting 5 itself turns the current page into Home
    // and clears the playing page. Deleting 6 touches nothing before it. Deleting 0 leaves the
    // search page alone while the playing page still moves to 4.
    const std::vector<Case> cases = {
        {2, Page::local(5), Page::local(4), Page::local(4)},
        {5, Page::local(5), home, std::nullopt},
        {6, Page::local(5), Page::local(5), Page::local(5)},
        {0, Page::search("x"), Page::search("x"), Page::local(4)},
    };
    for (const Case& c : cases) {
        with_playlists(7);
        begin();
        app->page = c.current;
        app->back = {Page::local(5), Page::local(1), home};
        app->forward = {Page::local(6)};
        app->playing_page = Page::local(5);
        app->delete_playlist(c.deleted, ctx());
        EXPECT_EQ(app->page, c.current_after) << c.deleted;
        EXPECT_EQ(app->playing_page, c.playing_after) << c.deleted;
        // A page of the deleted playlist is replaced in the history, not removed, so the count
        // stays at three and the first entry becomes Home when 5 is deleted.
        EXPECT_EQ(app->back.size(), 3u);
        if (c.deleted == 5)
            EXPECT_EQ(app->back[0], home);
        EXPECT_EQ(app->saved.playlists.size(), 6u);
    }
    app->delete_playlist(99, ctx()); // past the list: nothing
    EXPECT_EQ(app->saved.playlists.size(), 6u);
}

TEST_F(PlaylistDialogs, OnlyTheTopmostDialogTakesEscape) {
    with_playlists(2);
    begin();
    app->delete_playlist_confirm = 0;
    // The confirmation must have been drawn before the second dialog opens, because the order in
    // which they appear decides which one is on top.
    frames(2);
    app->new_playlist_dialog.emplace(std::string(), std::vector<Track>{});
    frames(3);
    key(test::key_escape); // closes the one shown last
    EXPECT_FALSE(app->new_playlist_dialog);
    EXPECT_TRUE(app->delete_playlist_confirm);
    key(test::key_escape);
    EXPECT_FALSE(app->delete_playlist_confirm);
    EXPECT_EQ(app->saved.playlists.size(), 2u);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

class DialogsRestore : public test::DialogsHarness {};

// The crop's target holds a playlist position, which has to move with the list or the finished
// cover would land on another playlist. Deleting 2 turns 5 into 4; deleting 4 then removes the
// cover's own playlist, so the crop closes.
TEST_F(DialogsRestore, ACropForACoverFollowsItsPlaylistAndClosesWithIt) {
    Saved saved;
    for (int i = 0; i < 7; ++i)
        saved.playlists.push_back(LocalPlaylist{"L" + std::to_string(i)});
    stored_library(saved);
    begin();
    app->crop.emplace();
    app->crop->target = crop::PlaylistCover{5};
    app->delete_playlist(2, ctx());
    ASSERT_TRUE(app->crop);
    EXPECT_EQ(std::get<crop::PlaylistCover>(app->crop->target).index, 4u);
    app->delete_playlist(4, ctx());
    EXPECT_FALSE(app->crop);
}

TEST_F(DialogsRestore, AUsedProfilePictureGoesToTheOpenEditorElseIsDeleted) {
    begin();
    // Lists the pictures left in the crop's temporary folder. With the error code a folder that
    // doesn't exist gives an empty list instead of an exception.
    auto crop_files = [] {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(ui::crop_temp_dir(), ec))
            if (e.path().filename().string().starts_with("vorna-crop-"))
                out.push_back(e.path());
        return out;
    };
    // The written file changes owner with the case: an open editor receives its path and keeps the
    // file, while with no editor nobody would ever use it, so the App has to delete it.
    for (const bool editor_open : {true, false}) {
        if (editor_open)
            app->profile_edit = ProfileEdit{"Anna", "", std::nullopt, false};
        else
            app->profile_edit.reset();
        auto picture = std::make_shared<CropPicture>();
        // Four bytes for each of the 64 by 64 pixels.
        CropImage image{64, 64, std::vector<uint8_t>(64 * 64 * 4, 200)};
        picture->image = std::make_shared<const CropImage>(image);
        picture->preview = image;
        // The picture is sent before the dialog gets the receiving end, so it is already waiting
        // when the frames run and no loader is needed.
        auto [tx, rx] = make_channel<CropPictureMessage>();
        tx.send(CropPictureMessage(picture));
        app->crop.emplace();
        app->crop->target = crop::ProfilePicture{};
        app->crop->picture_rx = std::move(rx);
        frames(3);
        ASSERT_TRUE(click("Use picture")) << editor_open;
        frames(2);
        EXPECT_FALSE(app->crop) << editor_open;
        if (editor_open) {
            ASSERT_TRUE(app->profile_edit);
            ASSERT_TRUE(app->profile_edit->picture);
            EXPECT_TRUE(app->profile_edit->picture->filename().string().starts_with("vorna-crop-"));
            EXPECT_TRUE(std::filesystem::exists(*app->profile_edit->picture));
            // The editor's file is removed by the test itself, so the check for leftovers below
            // holds in both rounds.
            std::filesystem::remove(*app->profile_edit->picture);
            app->profile_edit.reset();
        }
        EXPECT_TRUE(crop_files().empty()) << editor_open;
    }
}

TEST_F(DialogsRestore, RestoreWritesTheBeforeFileKeepsSettingsAndLeavesPlaylistPages) {
    // The stored library and the backup differ in volume, theme and the id for "dz:1", so each
    // check after the restore shows which side won: these three stay as they were, while playlists
    // and liked songs come from the backup.
    Saved saved;
    saved.playlists.push_back(LocalPlaylist{"Mine"});
    saved.volume = 0.3f;
    saved.settings.theme = "Kept";
    saved.youtube_ids["dz:1"] = "now";
    stored_library(saved);
    begin();
    app->page = Page::local(0);
    app->back = {Page(Page::Kind::Home), Page::local(0)};
    app->rename_playlist_form = std::pair<size_t, std::string>(0, "x");
    app->crop.emplace();
    frames(2); // the restore dialog, shown later, lies above them
    auto backup = std::make_shared<Saved>();
    backup->volume = 0.9f;
    backup->settings.theme = "Other";
    backup->youtube_ids["dz:1"] = "old";
    Track t;
    t.id = "dz:7";
    backup->liked.push_back(t);
    backup->playlists.push_back(LocalPlaylist{"A"});
    backup->playlists.push_back(LocalPlaylist{"B"});
    app->pending_restore = PendingRestore{"2024-05-01 09:05", backup};
    frames(3);
    // The counts are those of the backup, not of the library in use.
    EXPECT_TRUE(drew("2024-05-01 09:05 (Liked Songs: 1, Playlists: 2)"));
    ASSERT_TRUE(click("Restore"));
    EXPECT_FALSE(app->pending_restore);
    EXPECT_EQ(app->saved.playlists.size(), 2u);
    EXPECT_FLOAT_EQ(app->saved.volume, 0.3f);
    EXPECT_EQ(app->saved.settings.theme, "Kept");
    EXPECT_EQ(app->saved.youtube_ids["dz:1"], "now");
    // The set of liked ids must follow the restored list of liked songs, or the two would
    // disagree.
    EXPECT_TRUE(app->liked_ids.contains("dz:7"));
    EXPECT_EQ(app->page, Page(Page::Kind::Home));
    // Old positions mean nothing in the restored list, so the playlist page leaves the history and
    // Home remains alone.
    EXPECT_EQ(app->back, (std::vector<Page>{Page(Page::Kind::Home)}));
    // The form and the crop opened over the old library must not stay open over the new one.
    EXPECT_FALSE(app->rename_playlist_form);
    EXPECT_FALSE(app->crop);
    EXPECT_TRUE(app->save_now || app->backups_stale);
    bool before = false;
    // Only the start of the name is compared. If the restore made no backups folder, the iterator
    // throws and the test fails there.
    for (const auto& e : std::filesystem::directory_iterator(dir / "backups"))
        before |= e.path().filename().string().starts_with("library-before-restore-");
    EXPECT_TRUE(before);
}

TEST_F(DialogsRestore, CancelAndEscapeWriteNothing) {
    begin();
    app->pending_restore = PendingRestore{"x.json", std::make_shared<Saved>()};
    frames(3);
    key(test::key_escape);
    EXPECT_FALSE(app->pending_restore);
    // Showing the dialog writes nothing: the copy of the current library is made on Restore, so
    // after Escape not even the folder exists.
    EXPECT_FALSE(std::filesystem::exists(dir / "backups"));
}

} // namespace
} // namespace vorna
