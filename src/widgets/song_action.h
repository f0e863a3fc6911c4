#pragma once
// What song rows, song tables and the song menus ask the App to do. The widgets never change the
// App themselves: they append these values to the page's list for the frame, and the page hands
// the list to the App in the same frame, which carries them out in the order appended. Songs
// travel as full copies, so an action outlives the rows it came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "library/track.h"

namespace vorna {

enum class ShareService : uint8_t { YouTube = 0, Spotify = 1, Deezer = 2 };

// The kinds, numbered as their tags.
enum class SongActionKind : uint8_t {
    Play,
    PrepareLink,
    PrefetchPage,
    Move,
    PlayNext,
    AddToQueue,
    ToggleLike,
    AddToPlaylist,
    NewPlaylistWithSong,
    NewPlaylistWithSongs,
    Like,
    Select,
    SelectAll,
    ClearSelection,
    GoToSong,
    OpenArtist,
    RemoveFromPlaylist,
    RemoveFromQueue,
    GoToArtist,
    GoToAlbum,
    ViewCredits,
    Share,
    OpenSongAlbum,
    Download,
    RemoveDownload,
};

// Row indices count the list the table shows, from 0.
namespace song_actions {
struct Play {
    size_t row = 0;
    bool operator==(const Play&) const = default;
};
struct PrepareLink {
    Track track;
    bool operator==(const PrepareLink&) const = default;
};
struct PrefetchPage {
    Track track;
    bool operator==(const PrefetchPage&) const = default;
};
struct Move {
    size_t row = 0;
    int64_t offset = 0;
    bool operator==(const Move&) const = default;
};
struct PlayNext {
    Track track;
    bool operator==(const PlayNext&) const = default;
};
struct AddToQueue {
    Track track;
    bool operator==(const AddToQueue&) const = default;
};
struct ToggleLike {
    Track track;
    bool operator==(const ToggleLike&) const = default;
};
struct AddToPlaylist {
    size_t playlist = 0; // index in the library's own playlists
    Track track;
    bool operator==(const AddToPlaylist&) const = default;
};
struct NewPlaylistWithSong {
    Track track;
    bool operator==(const NewPlaylistWithSong&) const = default;
};
struct NewPlaylistWithSongs {
    std::vector<Track> tracks;
    bool operator==(const NewPlaylistWithSongs&) const = default;
};
struct Like {
    Track track;
    bool operator==(const Like&) const = default;
};
struct Select {
    size_t row = 0;
    std::string table;
    bool toggle = false; // Ctrl held: add or remove this row, keep the rest
    bool range = false;  // Shift held: from the anchor to this row
    bool operator==(const Select&) const = default;
};
struct SelectAll {
    size_t count = 0;
    std::string table;
    bool operator==(const SelectAll&) const = default;
};
struct ClearSelection {
    bool operator==(const ClearSelection&) const = default;
};
struct GoToSong {
    Track track;
    bool operator==(const GoToSong&) const = default;
};
struct OpenArtist {
    ArtistRef artist;
    bool operator==(const OpenArtist&) const = default;
};
struct RemoveFromPlaylist {
    size_t row = 0;
    bool operator==(const RemoveFromPlaylist&) const = default;
};
struct RemoveFromQueue {
    size_t row = 0;
    bool operator==(const RemoveFromQueue&) const = default;
};
struct GoToArtist {
    Track track;
    bool operator==(const GoToArtist&) const = default;
};
struct GoToAlbum {
    std::string album_id;
    bool operator==(const GoToAlbum&) const = default;
};
struct ViewCredits {
    Track track;
    bool operator==(const ViewCredits&) const = default;
};
struct Share {
    ShareService service = ShareService::YouTube;
    Track track;
    bool operator==(const Share&) const = default;
};
struct OpenSongAlbum {
    Track track;
    bool operator==(const OpenSongAlbum&) const = default;
};
struct Download {
    Track track;
    bool operator==(const Download&) const = default;
};
struct RemoveDownload {
    Track track;
    bool operator==(const RemoveDownload&) const = default;
};
} // namespace song_actions

// The alternatives in tag order, so that index() is the tag.
using SongActionValue =
    std::variant<song_actions::Play, song_actions::PrepareLink, song_actions::PrefetchPage,
                 song_actions::Move, song_actions::PlayNext, song_actions::AddToQueue,
                 song_actions::ToggleLike, song_actions::AddToPlaylist,
                 song_actions::NewPlaylistWithSong, song_actions::NewPlaylistWithSongs,
                 song_actions::Like, song_actions::Select, song_actions::SelectAll,
                 song_actions::ClearSelection, song_actions::GoToSong, song_actions::OpenArtist,
                 song_actions::RemoveFromPlaylist, song_actions::RemoveFromQueue,
                 song_actions::GoToArtist, song_actions::GoToAlbum, song_actions::ViewCredits,
                 song_actions::Share, song_actions::OpenSongAlbum, song_actions::Download,
                 song_actions::RemoveDownload>;

struct SongAction {
    SongActionValue value;

    template <class T>
        requires std::is_constructible_v<SongActionValue, T&&>
    SongAction(T&& v) : value(std::forward<T>(v)) {} // NOLINT: implicit from each kind

    SongActionKind kind() const { return static_cast<SongActionKind>(value.index()); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }
    template <class T> T* get() { return std::get_if<T>(&value); }

    bool operator==(const SongAction&) const = default;
};

static_assert(std::variant_size_v<SongActionValue> == 25);
static_assert(std::is_same_v<std::variant_alternative_t<24, SongActionValue>, song_actions::RemoveDownload>);

// The page's list for one frame.
using SongActions = std::vector<SongAction>;

} // namespace vorna
