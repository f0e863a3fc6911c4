#pragma once
// The page-data cache: what each page key holds, what the page-data jobs send back, and the table of
// loaders, one per page kind, that the App fills at start (tests put their own in AppOptions).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/pages/page.h"
#include "base/result.h"
#include "library/saved.h"
#include "library/track.h"

namespace vorna {

// The page records (one variant per kind of page data) belong to the catalogue client, beside its
// loaders. The cache only holds and hands them on, so it needs no more than the name.
struct PageData;
struct TasteProfile;

// A loaded page's data. Held on the heap; pages drawing it share it for the frame, and the drain may
// replace the entry meanwhile.
using PageDataBox = std::shared_ptr<const PageData>;

// What a loader gives: the page's data or a user-facing error text.
using PageOutcome = Result<PageDataBox>;

// One page-data cache entry.
struct PageEntry {
    struct Loading {};
    struct Ready {
        PageDataBox data;
    };
    struct Failed {
        std::string text;
    };
    std::variant<Loading, Ready, Failed> state;

    bool loading() const { return std::holds_alternative<Loading>(state); }
    bool ready() const { return std::holds_alternative<Ready>(state); }
    bool failed() const { return std::holds_alternative<Failed>(state); }
    // The data of a Ready entry, else null.
    const PageData* data() const;
    // The text of a Failed entry, else null.
    const std::string* error() const;
};

// One message on the page-data channel.
struct PageDataMessage {
    std::string key;
    PageOutcome result;
};

// The seeds of the home page's personal shelves.
struct HomeSeeds {
    std::vector<std::pair<std::string, std::string>> artists; // (id, name), at most two
    std::vector<Track> songs;                                 // at most two
    bool operator==(const HomeSeeds&) const = default;
};

// At most two played artists with catalogue ids in play-score order (`played_order`, the indices of
// saved.played_artists highest score first), topped up from the followed artists starting at the
// day's position, and two recent songs of other artists.
HomeSeeds home_seeds(const Saved& saved, const std::vector<size_t>& played_order, uint64_t now);

// The loader of each page kind. Each runs once, on a job thread, with its input by value and never
// touches the App. An empty row is a kind whose loader is not in the program: its pages fail.
struct PageLoaders {
    std::function<PageOutcome(HomeSeeds)> home;
    std::function<PageOutcome(uint32_t genre)> charts;
    std::function<PageOutcome(std::string text, std::shared_ptr<const TasteProfile> taste)> search;
    std::function<PageOutcome(std::string id)> playlist;
    std::function<PageOutcome(std::string id)> album;
    std::function<PageOutcome(std::string id_or_name)> artist;
    std::function<PageOutcome(std::string artist_id)> mix;
    std::function<PageOutcome(uint64_t number)> song;
    std::function<PageOutcome(std::string id)> public_playlist;
    std::function<PageOutcome(std::string username)> user;
};

// The program's own table: every loader that exists in it.
PageLoaders default_page_loaders();

// The failure texts of a page whose kind has no loader in this program, and of a load that ended
// without an answer (a loader that threw, no thread to run it).
inline constexpr const char* page_loader_missing_text = "This page isn't available yet.";
inline constexpr const char* page_job_failed_text = "The page couldn't be loaded.";

} // namespace vorna
