// The music-folder scan. TagLib is used here and nowhere else.
#include "library/music_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <fmt/format.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/problems.h"
#include "base/unicode.h"

namespace vorna {

// Lower-cases A to Z by hand, so the locale plays no part and other bytes pass unchanged. The
// extension comes without its dot: "MP3" gives Mp3, while ".mp3" matches nothing.
std::optional<AudioKind> audio_kind_for_extension(std::string_view extension) {
    std::string e;
    e.reserve(extension.size());
    for (char c : extension)
        e += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (e == "mp3")
        return AudioKind::Mp3;
    if (e == "m4a" || e == "mp4" || e == "aac" || e == "alac")
        return AudioKind::Mp4;
    if (e == "flac")
        return AudioKind::Flac;
    if (e == "wav" || e == "wave")
        return AudioKind::Wav;
    if (e == "ogg" || e == "oga")
        return AudioKind::Ogg;
    return std::nullopt;
}

namespace fs = std::filesystem;

namespace {

// An embedded cover as a copy of its bytes, independent of the TagLib objects it came from. `png`
// only picks the ending of the stored file: a picture not recognised as PNG is saved as jpg.
struct Picture {
    std::string bytes;
    bool png = false;
};

// What one file's tags gave. An empty optional means no usable value, and scan_music_file then
// keeps what it took from the file name. The duration is in whole seconds and stays 0 when TagLib
// has no audio properties for the file.
struct TagValues {
    std::optional<std::string> title, artist, album;
    std::optional<Picture> picture;
    uint32_t duration = 0;
};

// The `true` asks TagLib for UTF-8. A value of only white space counts as missing, so a blank tag
// cannot replace a title or artist taken from the file name.
std::optional<std::string> text_of(const TagLib::String& value) {
    std::string text(trim_white_space(value.to8Bit(true)));
    if (text.empty())
        return std::nullopt;
    return text;
}

// A key can be present with an empty list, so that is tested before front(). Only the first value
// is looked at: when it is blank the result is none, even if a later one has text.
std::optional<std::string> first_property(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty())
        return std::nullopt;
    return text_of(it->second.front());
}

// TagLib 1's Tag::properties() is not virtual: the concrete tag gives the values one by one.
TagLib::PropertyMap tag_properties(const TagLib::Tag* tag) {
    if (auto* t = dynamic_cast<const TagLib::ID3v2::Tag*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::Ogg::XiphComment*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::MP4::Tag*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::APE::Tag*>(tag))
        return t->properties();
    return tag->properties();
}

// The first value of each: Tag::artist() and the like join a tag's several values into one text.
void read_text(const TagLib::Tag* tag, TagValues& out) {
    const TagLib::PropertyMap props = tag_properties(tag);
    out.title = first_property(props, "TITLE");
    out.artist = first_property(props, "ARTIST");
    out.album = first_property(props, "ALBUM");
}

// Accepts a bare format name as well as the MIME type, compared exactly as written.
bool is_png(const TagLib::String& mime) {
    return mime == "image/png" || mime == "PNG" || mime == "png";
}

// Takes the first picture frame whatever picture type it declares, front cover or not. The cast
// passes over frames that TagLib holds under this id as some other class.
std::optional<Picture> first_apic(TagLib::ID3v2::Tag* tag) {
    const auto& frames = tag->frameListMap()["APIC"];
    for (auto* frame : frames)
        if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            const TagLib::ByteVector data = apic->picture();
            return Picture{std::string(data.data(), data.size()), is_png(apic->mimeType())};
        }
    return std::nullopt;
}

// Returns in the first pass of the loop, so an empty list is the only way to none. It serves both
// FLAC's picture blocks and the pictures inside a Xiph comment.
std::optional<Picture> first_flac_picture(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    for (auto* p : list) {
        const TagLib::ByteVector data = p->data();
        return Picture{std::string(data.data(), data.size()), is_png(p->mimeType())};
    }
    return std::nullopt;
}

// Guards the last branch of read_tags, where the tag pointer may be null.
bool usable(const TagLib::Tag* tag) {
    return tag && !tag->isEmpty();
}

// The format's own tag first, else the first tag the file has.
void read_tags(TagLib::File* file, TagValues& out) {
    // The branch follows the class of the file object TagLib opened, not the extension. One tag
    // supplies all the texts: in an MP3 with both ID3v2 and APE, a title missing from the ID3v2
    // tag is not looked for in the APE tag.
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mp3->hasID3v2Tag()) {
            read_text(mp3->ID3v2Tag(), out);
            out.picture = first_apic(mp3->ID3v2Tag());
        } else if (mp3->hasAPETag()) {
            read_text(mp3->APETag(), out);
        } else if (mp3->hasID3v1Tag()) {
            read_text(mp3->ID3v1Tag(), out);
        }
    } else if (auto* m4a = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (m4a->hasMP4Tag()) {
            TagLib::MP4::Tag* tag = m4a->tag();
            read_text(tag, out);
            if (tag->contains("covr")) {
                const auto covers = tag->item("covr").toCoverArtList();
                // The item can hold several covers or none, so front() needs this check.
                if (!covers.isEmpty()) {
                    const auto& c = covers.front();
                    out.picture = Picture{std::string(c.data().data(), c.data().size()),
                                          c.format() == TagLib::MP4::CoverArt::PNG};
                }
            }
        }
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        if (flac->hasXiphComment()) {
            read_text(flac->xiphComment(), out);
            out.picture = first_flac_picture(flac->pictureList());
            // The file's own picture blocks come first; pictures embedded in the comment are only
            // the second choice.
            if (!out.picture)
                out.picture = first_flac_picture(flac->xiphComment()->pictureList());
        } else if (flac->hasID3v2Tag()) {
            read_text(flac->ID3v2Tag(), out);
            out.picture = first_apic(flac->ID3v2Tag());
        } else if (flac->hasID3v1Tag()) {
            read_text(flac->ID3v1Tag(), out);
        } else {
            // FLAC keeps picture blocks apart from its tags, so a file without any tag can still
            // have a cover.
            out.picture = first_flac_picture(flac->pictureList());
        }
    } else if (auto* ogg = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
        if (TagLib::Ogg::XiphComment* tag = ogg->tag()) {
            read_text(tag, out);
            out.picture = first_flac_picture(tag->pictureList());
        }
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasID3v2Tag()) {
            read_text(wav->ID3v2Tag(), out);
            out.picture = first_apic(wav->ID3v2Tag());
        } else if (wav->hasInfoTag()) {
            // RIFF INFO texts come through the property map.
            const TagLib::PropertyMap props = wav->InfoTag()->properties();
            out.title = first_property(props, "TITLE");
            out.artist = first_property(props, "ARTIST");
            out.album = first_property(props, "ALBUM");
        }
    } else if (usable(file->tag())) {
        // Reached by file types without a branch above, such as Ogg FLAC. Only the texts are read
        // here, not a cover.
        read_text(file->tag(), out);
    }
    // Runs for every file type, tagged or not. The division drops the rest, so 215999 ms gives 215
    // s, and max() keeps a negative length from turning into a huge unsigned one.
    if (const TagLib::AudioProperties* props = file->audioProperties())
        out.duration = static_cast<uint32_t>(std::max(0, props->lengthInMilliseconds()) / 1000);
}

// stat follows links, so a link to a regular file passes; a dangling link or any other stat error
// gives false.
bool is_regular(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Under its content's name: a cut write leaves only a ".part" file, never a short cover.
std::optional<fs::path> store_cover(const Picture& picture, const fs::path& dir) {
    const fs::path target = dir / cover_file_name(picture.bytes, picture.png);
    // The name depends only on the picture, so songs with the same cover share one file and a
    // later scan finds it without writing again.
    if (is_regular(target))
        return target;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return std::nullopt;
    // The process id keeps two processes apart and the counter two writes within one process, so
    // concurrent writers do not share a temporary file. In process 4242 the first suffix is
    // ".4242-0.part".
    static std::atomic<uint64_t> counter{0};
    const std::string suffix = fmt::format(".{}-{}.part", ::getpid(), counter.fetch_add(1));
    if (!write_file_atomic(target, picture.bytes, suffix))
        return std::nullopt;
    return target;
}

std::string lower(std::string_view text) {
    return lowercase_text(text);
}

} // namespace

// Each level keeps its directory stream open while it goes deeper, so the depth limit also bounds
// the open descriptors.
void walk_music_folder(const fs::path& folder, unsigned depth, std::vector<fs::path>& found) {
    if (depth >= music_walk_depth_limit)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Closes the stream on every way out, including an exception from the recursion or from
    // growing `found`.
    struct Closer {
        DIR* dir;
        ~Closer() { ::closedir(dir); }
    } closer{dir};
    // The entry types from the listing itself: no stat per file, and links are never followed.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Without this the walk would enter the same folder and its parent again until the depth
        // limit.
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not report entry types. The flag keeps a link to a folder from
        // counting as a folder; whatever is not a folder becomes DT_REG, since the code below only
        // tells folders from the rest.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            walk_music_folder(folder / name, depth + 1, found);
            continue;
        }
        // The last dot counts, so "song.live.flac" gives "flac". A name whose only dot comes
        // first, such as ".mp3", is a hidden file without an extension.
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0)
            continue;
        const std::string_view ext = name.substr(dot + 1);
        if (is_valid_utf8(ext) && audio_kind_for_extension(ext))
            found.push_back(folder / name);
    }
}

// store_cover relies on equal pictures getting equal names. Changing the hash input or the format
// means covers already stored are no longer found and get written again under new names.
std::string cover_file_name(std::string_view picture, bool png) {
    SipHasher13 hasher;
    hasher.write_u64(picture.size());
    hasher.write(picture);
    return fmt::format("{:016x}.{}", hasher.finish(), png ? "png" : "jpg");
}

// Fills the song from the file name first and lets tag values replace that one by one, so each
// early return still gives a song with an id, a title and an artist.
Track scan_music_file(const fs::path& path, const fs::path& covers) {
    Track song;
    song.id = "local:" + to_valid_utf8(path.native());
    const std::string stem = path.filename().empty() ? std::string() : path.stem().native();
    song.title = stem.empty() || !is_valid_utf8(stem) ? "Unknown" : stem;
    song.artist = ArtistRef{"local", "Unknown artist", std::nullopt};

    // Splits at the first " - " only: "Band - Song - Live" gives the artist "Band" and the title
    // "Song - Live". The artist is taken first because the next assignment overwrites the text
    // both are cut from.
    if (const size_t dash = song.title.find(" - "); dash != std::string::npos) {
        song.artist.name = std::string(trim_white_space(std::string_view(song.title).substr(0, dash)));
        // The new string is complete before the assignment, so the view into the old title is not
        // read after it changes.
        song.title = std::string(trim_white_space(std::string_view(song.title).substr(dash + 3)));
    }

    // A FIFO or a device named like a song would hang or flood TagLib: only regular files are read.
    if (!is_regular(path))
        return song;
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid())
        return song;
    TagValues tags;
    read_tags(ref.file(), tags);
    // Each value stands alone: a file with only a title tag keeps the artist from its name.
    if (tags.title)
        song.title = *tags.title;
    if (tags.artist)
        song.artist.name = *tags.artist;
    if (tags.album)
        song.album = AlbumRef{"local-album:" + *tags.album, *tags.album};
    song.duration = tags.duration;
    // A cover that cannot be stored leaves the cover fields unset, and the song is still listed.
    if (tags.picture && !tags.picture->bytes.empty())
        if (auto file = store_cover(*tags.picture, covers)) {
            song.cover_small = file_uri(*file);
            song.cover_big = song.cover_small;
        }
    return song;
}

// Keep this in step with the comparison in scan_music_folder_now, which applies the same order to
// prepared keys.
bool local_song_less(const Track& a, const Track& b) {
    const std::string aa = lower(a.artist.name), ba = lower(b.artist.name);
    if (aa != ba)
        return aa < ba;
    // Exactly one of the two has an album here, so `a` comes first when it is the one without.
    if (a.album.has_value() != b.album.has_value())
        return !a.album.has_value();
    if (a.album) {
        const std::string al = lower(a.album->title), bl = lower(b.album->title);
        if (al != bl)
            return al < bl;
    }
    return lower(a.title) < lower(b.title);
}

MusicScanResult scan_music_folder_now(const fs::path& folder, const fs::path& covers) {
    std::vector<fs::path> paths;
    walk_music_folder(folder, 0, paths);
    // The system lists entries in no fixed order. Sorting the paths makes the result repeatable,
    // and the stable sort below then leaves songs with equal keys in path order.
    std::sort(paths.begin(), paths.end());
    MusicScanResult result;
    for (const fs::path& path : paths) {
        // A "local:" id is the path as text: one that is not valid UTF-8 could never be opened again.
        if (!is_valid_utf8(path.native())) {
            ++result.skipped_names;
            continue;
        }
        result.songs.push_back(scan_music_file(path, covers));
    }
    // Keys worked out once per song, not in every comparison.
    struct Keyed {
        std::string artist, album, title;
        bool has_album;
        // The song's place in result.songs, so that sorting moves these small records and not
        // whole songs.
        size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(result.songs.size());
    for (size_t i = 0; i < result.songs.size(); ++i) {
        const Track& t = result.songs[i];
        keys.push_back({lower(t.artist.name), t.album ? lower(t.album->title) : std::string(), lower(t.title),
                        t.album.has_value(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.artist != b.artist)
            return a.artist < b.artist;
        // A song without an album has an empty album key; the flag states its place outright,
        // ahead of the album texts.
        if (a.has_album != b.has_album)
            return !a.has_album;
        if (a.album != b.album)
            return a.album < b.album;
        return a.title < b.title;
    });
    std::vector<Track> ordered;
    ordered.reserve(keys.size());
    // Each index occurs once in the keys, so no song is moved from twice. The emptied originals
    // are replaced right after.
    for (const Keyed& k : keys)
        ordered.push_back(std::move(result.songs[k.index]));
    result.songs = std::move(ordered);
    return result;
}

void music_scan_job(Sender<std::vector<Track>> tx, fs::path folder, fs::path covers,
                    std::function<void()> repaint) {
    std::vector<Track> songs;
    // Failures are caught here so that the one send below still happens and the receiver is not
    // left waiting for a list.
    try {
        MusicScanResult result = scan_music_folder_now(folder, covers);
        if (result.skipped_names > 0)
            record_problem(fmt::format("Music folder: left out {} file(s) whose names are not valid UTF-8",
                                       result.skipped_names));
        songs = std::move(result.songs);
    } catch (const std::exception& e) {
        record_problem(fmt::format("Music folder scan failed: {}", e.what()));
        songs.clear();
    } catch (...) {
        record_problem("Music folder scan failed");
        songs.clear();
    }
    // The list goes out before the repaint is asked for, so the new frame can already find it. An
    // empty `repaint` is allowed, but calling one would throw, hence the test.
    tx.send(std::move(songs));
    if (repaint)
        repaint();
}

fs::path covers_dir() {
    return data_dir() / "cache" / "covers";
}

} // namespace vorna
