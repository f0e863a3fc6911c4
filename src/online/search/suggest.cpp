// Search suggestions: the request, the reply's bracketed array, and the cache rules that keep the
// box from asking twice for one text.
#include "online/search/suggest.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/guard.h"
#include "base/unicode.h"
#include "net/net.h"
#include "online/youtube/youtube.h"

namespace vorna {

std::string suggestions_url(std::string_view query) {
    return fmt::format("{}/complete/search?client=firefox&ds=yt&hl=en&q={}", suggest_origin,
                       url_encode(trim_white_space(query)));
}

std::vector<std::string> read_suggestions(std::string_view body) {
    std::vector<std::string> out;
    const size_t open = body.find('[');
    const size_t close = body.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return out;
    // Read with the depth limit of the YouTube replies: a deeply nested piece is no list.
    const auto parsed = read_youtube_json(body.substr(open, close - open + 1));
    if (!parsed)
        return out;
    const nlohmann::json& reply = *parsed;
    if (!reply.is_array() || reply.size() < 2 || !reply[1].is_array())
        return out;
    for (const nlohmann::json& entry : reply[1]) {
        const nlohmann::json* text = &entry;
        if (entry.is_array())
            text = entry.empty() ? nullptr : &entry[0];
        if (!text || !text->is_string())
            continue;
        const std::string& s = text->get_ref<const std::string&>();
        if (trim_white_space(s).empty())
            continue;
        out.push_back(s);
        if (out.size() >= suggestions_max)
            break;
    }
    return out;
}

SuggestionsReply fetch_suggestions(std::string_view query, const SuggestionsFetch& fetch) {
    SuggestionsReply reply = fail(std::string("The suggestions couldn't be loaded."));
    run_guarded([&] {
        const std::string url = suggestions_url(query);
        auto body = fetch ? fetch(url) : net_get_page(url);
        if (!body)
            reply = fail(std::move(body.error()));
        else
            reply = read_suggestions(*body);
    });
    return reply;
}

void search_suggestions_job(std::string query, Sender<SuggestionsReply> sender, std::function<void()> repaint,
                            const SuggestionsFetch& fetch) {
    (void)sender.send(fetch_suggestions(query, fetch));
    if (repaint)
        repaint();
}

bool suggestions_wanted(const SuggestionCache& cache, const std::optional<std::string>& pending,
                        std::optional<std::string>& failed, const std::string& text) {
    if (failed && *failed != text)
        failed.reset();
    if (text.empty() || cache.contains(text))
        return false;
    return pending != text && failed != text;
}

void file_suggestions(SuggestionCache& cache, std::optional<std::string>& failed, std::string text,
                      SuggestionsReply reply) {
    if (!reply) {
        failed = std::move(text);
        return;
    }
    if (failed == text)
        failed.reset();
    if (cache.size() > suggestion_cache_max)
        cache.clear();
    cache[std::move(text)] = std::move(*reply);
}

} // namespace vorna
