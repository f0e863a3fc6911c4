#pragma once
// What song rows, song tables and the song and selection menus ask of the App during a frame.
// The page collects them in order and hands the list to App::song_menu_action.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "library/track.h"

namespace vorna {

enum class ShareService : uint8_t { YouTube = 0, Spotify = 1, Deezer = 2 };

namespace song_action {
struct Play {
    size_t row = 0;
};
struct PrepareLink {
    Track song;
};
struct PrefetchPage {
    Track song;
};
struct Move {
    size_t row = 0;
    int64_t offset = 0;
};
struct PlayNext {
    Track song;
};
struct AddToQueue {
    Track song;
};
struct ToggleLike {
    Track song;
};
struct AddToPlaylist {
    size_t playlist = 0;
    Track song;
};
struct NewPlaylistWithSong {
    Track song;
};
struct NewPlaylistWithSongs {
    std::vector<Track> songs;
};
struct Like {
    Track song;
};
struct Select {
    size_t row = 0;
    std::string table;
    bool toggle = false;
    bool range = false;
};
struct SelectAll {
    size_t count = 0;
    std::string table;
};
struct ClearSelection {};
struct GoToSong {
    Track song;
};
struct OpenArtist {
    ArtistRef artist;
};
struct RemoveFromPlaylist {
    size_t row = 0;
};
struct RemoveFromQueue {
    size_t row = 0;
};
struct GoToArtist {
    Track song;
};
struct GoToAlbum {
    std::string album_id;
};
struct ViewCredits {
    Track song;
};
struct Share {
    ShareService service = ShareService::YouTube;
    Track song;
};
struct OpenSongAlbum {
    Track song;
};
struct Download {
    Track song;
};
struct RemoveDownload {
    Track song;
};
} // namespace song_action

// The 25 kinds, tags 0 to 24 in this order.
using SongAction =
    std::variant<song_action::Play, song_action::PrepareLink, song_action::PrefetchPage, song_action::Move,
                 song_action::PlayNext, song_action::AddToQueue, song_action::ToggleLike,
                 song_action::AddToPlaylist, song_action::NewPlaylistWithSong,
                 song_action::NewPlaylistWithSongs, song_action::Like, song_action::Select,
                 song_action::SelectAll, song_action::ClearSelection, song_action::GoToSong,
                 song_action::OpenArtist, song_action::RemoveFromPlaylist, song_action::RemoveFromQueue,
                 song_action::GoToArtist, song_action::GoToAlbum, song_action::ViewCredits, song_action::Share,
                 song_action::OpenSongAlbum, song_action::Download, song_action::RemoveDownload>;

} // namespace vorna
