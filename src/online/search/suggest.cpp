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

namespace {

// Walks the reply's array and keeps the texts of its second element as they pass: the first
// suggestions_max that are not blank, each a string or an array's first element. No tree of the
// reply is built, so a long list costs no memory for the texts past those.
class SuggestionWalk final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::string> found;
    std::string error;

    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t) override { return value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
    bool string(string_t& text) override { return value(&text); }
    bool binary(binary_t&) override { return value(nullptr); }
    bool start_object(std::size_t) override {
        place();
        return enter(Role::Other);
    }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override {
        switch (place()) {
        case Role::Root:
            return enter(Role::Reply);
        case Role::List:
            return enter(Role::Entry);
        default:
            return enter(place_is_list_ ? Role::List : Role::Other);
        }
    }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    // What a container is: the reply's array, its list of suggestions, one entry of that list
    // (an array whose first element counts), or anything else.
    enum class Role { Root, Reply, List, Entry, Other };
    struct Open {
        Role role;
        size_t next = 0; // the index of the next element, in an array
    };
    std::vector<Open> open_;
    bool place_is_list_ = false;
    bool first_of_entry_ = false;

    // The role of the container holding the value that starts now; Root for the whole reply.
    // Also notes whether the value is the suggestion list or an entry's first element.
    Role place() {
        place_is_list_ = false;
        first_of_entry_ = false;
        if (open_.empty())
            return Role::Root;
        Open& in = open_.back();
        const size_t index = in.next++;
        if (in.role == Role::Reply)
            place_is_list_ = index == 1;
        if (in.role == Role::Entry)
            first_of_entry_ = index == 0;
        return in.role;
    }
    bool value(const std::string* text) {
        const Role in = place();
        if (text && (in == Role::List || first_of_entry_))
            take(*text);
        return true;
    }
    void take(const std::string& text) {
        if (found.size() < suggestions_max && !trim_white_space(text).empty())
            found.push_back(text);
    }
    bool enter(Role role) {
        // The depth limit of the YouTube replies: a deeply nested piece is no list.
        if (open_.size() >= static_cast<size_t>(youtube_max_depth)) {
            error = "too deep";
            return false;
        }
        open_.push_back({role});
        return true;
    }
    bool leave() {
        open_.pop_back();
        return true;
    }
};

} // namespace

std::vector<std::string> read_suggestions(std::string_view body) {
    const size_t open = body.find('[');
    const size_t close = body.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return {};
    const std::string_view piece = body.substr(open, close - open + 1);
    try {
        SuggestionWalk walk;
        if (!nlohmann::json::sax_parse(piece.begin(), piece.end(), &walk,
                                       nlohmann::json::input_format_t::json, true, false) ||
            !walk.error.empty())
            return {};
        return std::move(walk.found);
    } catch (const std::exception&) {
        return {};
    }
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
