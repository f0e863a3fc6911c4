#pragma once
// Query completions for the search box: one request to the suggestion service per text, read on a
// job thread, and the filing of the answer in the App's suggestion cache on the UI thread.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/channel.h"
#include "base/result.h"

namespace vorna {

inline constexpr std::string_view suggest_origin = "https://suggestqueries.google.com";
inline constexpr size_t suggestions_max = 10;
// A cache holding more texts than this is emptied before the next answer is filed.
inline constexpr size_t suggestion_cache_max = 300;

// A list of completions, or a failed request (its text is for the debug log only).
using SuggestionsReply = Result<std::vector<std::string>>;
using SuggestionCache = std::unordered_map<std::string, std::vector<std::string>>;

// "https://suggestqueries.google.com/complete/search?client=firefox&ds=yt&hl=en&q=" and the
// trimmed, percent-encoded query.
std::string suggestions_url(std::string_view query);

// The completions of a reply: the array from the first "[" to the last "]", its second element's
// strings (or arrays that start with one), blank ones skipped, at most ten, as received.
std::vector<std::string> read_suggestions(std::string_view body);

using SuggestionsFetch = std::function<Result<std::string>(const std::string& url)>;

// The request and the reading, on the calling thread; never throws.
SuggestionsReply fetch_suggestions(std::string_view query, const SuggestionsFetch& fetch = {});

// One request on its own thread: fetches, reads, sends once (a closed channel is fine), then asks
// for a repaint. An unreadable reply is an empty list; only a failed request is a failure.
void search_suggestions_job(std::string query, Sender<SuggestionsReply> sender, std::function<void()> repaint,
                            const SuggestionsFetch& fetch = {});

// Whether the box should ask for its text this frame: not cached, not pending, and not the text whose
// request failed last. A box text other than the failed one forgets the failure, so a text is asked
// again once the box has held another in between.
bool suggestions_wanted(const SuggestionCache& cache, const std::optional<std::string>& pending,
                        std::optional<std::string>& failed, const std::string& text);

// Files an answer for the pending text: a list is cached (after emptying a full cache) and clears
// the failure; a failure is remembered for that text and caches nothing.
void file_suggestions(SuggestionCache& cache, std::optional<std::string>& failed, std::string text,
                      SuggestionsReply reply);

} // namespace vorna
