/*
 * Checks that a song action reports the kind of the payload it was built from, that kinds keep
 * fixed integer values, and that a listed action keeps its song after the original is destroyed. A
 * last test compares the starting theme look with literal sizes and colours. It also expects the
 * current look to equal the starting one, so any test that installs another look has to put it
 * back.
 */
#include "widgets/song_action.h"

#include <gtest/gtest.h>

#include "themes/look.h"

namespace vorna {
namespace {

TEST(SongActionTest, TagsFollowTheKinds) {
    Track t;
    t.id = "dz:1";
    struct Case {
        SongAction action;
        SongActionKind kind;
        int tag;
    };
    const Case cases[] = {
        {song_actions::Play{4}, SongActionKind::Play, 0},
        {song_actions::Move{2, -2}, SongActionKind::Move, 3},
        {song_actions::AddToPlaylist{1, t}, SongActionKind::AddToPlaylist, 7},
        {song_actions::Select{5, "local", true, false}, SongActionKind::Select, 11},
        {song_actions::ClearSelection{}, SongActionKind::ClearSelection, 13},
        {song_actions::GoToAlbum{"302127"}, SongActionKind::GoToAlbum, 19},
        {song_actions::Share{ShareService::Deezer, t}, SongActionKind::Share, 21},
        {song_actions::RemoveDownload{t}, SongActionKind::RemoveDownload, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.action.kind(), c.kind);
        EXPECT_EQ(static_cast<int>(c.action.kind()), c.tag);
    }
    EXPECT_EQ(static_cast<int>(ShareService::Deezer), 2);
}

TEST(SongActionTest, CarriesItsOwnCopyOfTheSong) {
    SongActions list;
    {
        Track t;
        t.id = "dz:9";
        t.title = "Gone soon";
        list.push_back(song_actions::PlayNext{t});
    }
    // Stops the test here if the type is wrong, because the next line dereferences what get
    // returns.
    ASSERT_TRUE(list[0].is<song_actions::PlayNext>());
    EXPECT_EQ(list[0].get<song_actions::PlayNext>()->track.title, "Gone soon");
    // Asking for a payload type the action does not hold gives null.
    EXPECT_EQ(list[0].get<song_actions::Play>(), nullptr);
}

TEST(ThemeLookTest, StartValueIsTheBuiltInDarkLook) {
    ThemeLook look = start_look();
    EXPECT_EQ(look.radius_sm, 6);
    EXPECT_EQ(look.radius_md, 8);
    EXPECT_EQ(look.radius_lg, 12);
    EXPECT_EQ(look.colors.main, Color::hex(0x0b0b0e));
    EXPECT_EQ(look.colors.button, (Color{0x7c, 0x3a, 0xed, 255}));
    EXPECT_EQ(look.colors.player, Color::hex(0x0f0f13));
    EXPECT_EQ(look.card, PartLook{});
    EXPECT_EQ(look.layout, ThemeLayout{});
    EXPECT_TRUE(look.colors.main.dark());
    EXPECT_FALSE(look.colors.text.dark());
    EXPECT_EQ(current_look(), look);
}

} // namespace
} // namespace vorna
