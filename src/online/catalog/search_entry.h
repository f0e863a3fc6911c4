#pragma once
// One YouTube search hit, as every YouTube search of the program (the web search, the YouTube Music
// search and the yt-dlp search) makes it and the candidate ranking scores it.
//
// online/catalog/ holds the records the online clients hand each other, below every client, so that
// a client never includes another only for a shared type.
#include <cstdint>
#include <optional>
#include <string>

namespace vorna {

struct SearchEntry {
    std::string id;    // the video id
    std::string title; // empty when the source gives none
    std::optional<double> duration; // seconds
    std::optional<std::string> channel;
    std::optional<std::string> uploader;
    std::optional<uint64_t> view_count;
    std::optional<bool> explicit_; // the explicit badge; only YouTube Music sets it

    // channel, else uploader, else the empty text.
    const std::string& display_name() const {
        static const std::string none;
        return channel ? *channel : uploader ? *uploader : none;
    }

    bool operator==(const SearchEntry&) const = default;
};

} // namespace vorna
