#pragma once
// Comparable forms of titles, names and queries. Every matcher in the program compares these forms,
// and some of them end up in stored ids, so their output must stay exactly as it is.
//
// All helpers are pure and thread-safe. Ill-formed UTF-8 reads as U+FFFD (see base/unicode.h),
// which is neither a letter nor a digit; the results are always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna {

// Lower case, Latin-1 accents folded to their ASCII letter, every other character that is not a
// letter or digit turned into one space where it stood (nothing trimmed or merged).
std::string fold_text(std::string_view text);

// fold_text without the spaces: only the folded letters and digits.
std::string fold_compact(std::string_view text);

// The matching key of a title or name: fold_compact with "$" read as "s" ("A$AP" gives "asap").
std::string match_key(std::string_view text);
// Appends the matching key of `text` to `out`, for keys built from several parts.
void append_match_key(std::string& out, std::string_view text);

// The title cut before its first featuring marker ("(feat", "(ft.", "(with ", "[feat", " feat.",
// " ft. ", ASCII case ignored), trimmed of white space; a title without one comes back trimmed.
std::string cut_at_feat_marker(std::string_view title);

// match_key of cut_at_feat_marker: two titles are the same title when these are equal.
std::string title_feat_key(std::string_view title);

// Lower-cased words of letters and digits joined by single spaces, with one space before the first
// and after the last (accents kept), so that " word " finds whole words; "  " when there are none.
std::string normalize_for_match(std::string_view text);

// How well a candidate's name matches a wanted name: 3 equal (also with a leading "the" on the
// candidate's side), 2 the candidate begins with it, 1 a candidate word begins with the first wanted
// word, 0 otherwise or when the wanted name has no letters or digits.
uint8_t name_match_grade(std::string_view candidate, std::string_view wanted);

// True when the candidate's title names a version (live, remix, cover, ...) that the wanted title
// or query does not.
bool has_version_mismatch(std::string_view wanted, std::string_view candidate);

// The 26 version words (" live ", " remix ", " sped up ", ...), each with one space on either side,
// as they are looked for in normalize_for_match texts.
std::span<const std::string_view> version_words_spaced();

// The ids of the catalogue songs ("dz:" ids) of 30 seconds or less in the saved library: `liked`,
// then `recent`, then the `tracks` of each of `playlists` in order, then the queue restored at start.
// A lazy walk: next() yields one id at a time and nothing at the end. Songs in two lists are yielded
// twice. The library and the queue must outlive the walk.
template <class SavedT, class QueueT> class ShortCatalogIds {
public:
    ShortCatalogIds(const SavedT& saved, const QueueT& queue) : saved_(saved), queue_(queue) {}

    std::optional<std::string> next() {
        for (;;) {
            // Lists: 0 liked, 1 recent, 2 .. 2+P-1 the playlists, 2+P the queue.
            const size_t playlists = saved_.playlists.size();
            if (list_ > playlists + 2)
                return std::nullopt;
            if (list_ == 0              ? step(saved_.liked)
                : list_ == 1            ? step(saved_.recent)
                : list_ < playlists + 2 ? step(saved_.playlists[list_ - 2].tracks)
                                        : step(queue_))
                return std::move(found_);
        }
    }

    // For range-for loops: `for (const std::string& id : short_catalog_ids_iter(saved, queue))`.
    class iterator {
    public:
        explicit iterator(ShortCatalogIds* walk) : walk_(walk) { ++*this; }
        iterator() = default;
        const std::string& operator*() const { return *current_; }
        iterator& operator++() {
            current_ = walk_ ? walk_->next() : std::nullopt;
            return *this;
        }
        bool operator==(const iterator& other) const { return !current_ && !other.current_; }

    private:
        ShortCatalogIds* walk_ = nullptr;
        std::optional<std::string> current_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    // Looks on through one list; true with found_ set when a song qualifies, false at its end (and
    // then moves to the next list).
    template <class List> bool step(const List& songs) {
        while (index_ < songs.size()) {
            const auto& song = songs[index_++];
            if (song.duration <= 30 && std::string_view(song.id).starts_with("dz:")) {
                found_ = song.id;
                return true;
            }
        }
        ++list_;
        index_ = 0;
        return false;
    }

    const SavedT& saved_;
    const QueueT& queue_;
    size_t list_ = 0, index_ = 0;
    std::string found_;
};

template <class SavedT, class QueueT>
ShortCatalogIds<SavedT, QueueT> short_catalog_ids_iter(const SavedT& saved, const QueueT& queue) {
    return ShortCatalogIds<SavedT, QueueT>(saved, queue);
}

} // namespace vorna
