// Reading YouTube's replies: value trees with a depth limit, the renderer walk, text objects and
// clock lengths. Shared by the web search, the YouTube Music search and the radio's queue items.
#include <charconv>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

namespace vorna {
namespace {

using Json = nlohmann::json;

// Builds the value tree as nlohmann's own DOM reader does, but refuses a reply nested deeper than
// the limit before the deep part exists: so neither the reader nor the walks nor the destructor go
// deep. The objects under one chosen key can be handed to a reader the moment they are complete,
// while their bytes are still in the cache.
class TreeBuilder {
public:
    TreeBuilder(Json& root, std::string_view hot_key, const std::function<void(const Json&)>* on_hot)
        : root_(root), hot_key_(hot_key), on_hot_(on_hot) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(Json::number_integer_t v) { return value(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value(v); }
    bool string(Json::string_t& v) { return value(std::move(v)); }
    bool binary(Json::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) {
        if (!enter())
            return false;
        const bool hot = key_is_hot_ && !stack_.empty() && stack_.back()->is_object();
        stack_.push_back(place(Json::value_t::object));
        hot_.push_back(hot);
        return true;
    }
    bool key(Json::string_t& k) {
        // The lexer starts every token afresh, so its text can be moved out.
        key_is_hot_ = on_hot_ && k == hot_key_;
        element_ = &stack_.back()->get_ref<Json::object_t&>()[std::move(k)];
        if (key_is_hot_) {
            // A key given twice: its earlier value is gone, and so is what was read of it.
            *element_ = nullptr;
            (*on_hot_)(*element_);
        }
        return true;
    }
    bool end_object() {
        if (hot_.back())
            (*on_hot_)(*stack_.back());
        return leave();
    }
    bool start_array(std::size_t) {
        if (!enter())
            return false;
        stack_.push_back(place(Json::value_t::array));
        hot_.push_back(false);
        return true;
    }
    bool end_array() { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    template <class V> bool value(V&& v) {
        place(std::forward<V>(v));
        key_is_hot_ = false;
        return true;
    }
    // Puts a new value where the reader stands and gives its place.
    template <class V> Json* place(V&& v) {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        if (stack_.back()->is_array()) {
            auto& array = stack_.back()->get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(v));
            return &array.back();
        }
        *element_ = Json(std::forward<V>(v));
        return element_;
    }
    bool enter() {
        if (stack_.size() >= static_cast<size_t>(youtube_max_depth)) {
            error_ = "the reply is nested more than " + std::to_string(youtube_max_depth) + " levels deep";
            return false;
        }
        return true;
    }
    bool leave() {
        stack_.pop_back();
        hot_.pop_back();
        key_is_hot_ = false;
        return true;
    }

    Json& root_;
    std::string_view hot_key_;
    const std::function<void(const Json&)>* on_hot_;
    std::vector<Json*> stack_; // the open arrays and objects
    std::vector<bool> hot_;    // per open container: it is the value of the chosen key
    Json* element_ = nullptr;  // the member value the next value goes into
    bool key_is_hot_ = false;
    std::string error_;
};

Result<Json> read_tree(std::string_view body, std::string_view hot_key,
                       const std::function<void(const Json&)>* on_hot) {
    try {
        Json root;
        TreeBuilder builder(root, hot_key, on_hot);
        const bool ok =
            Json::sax_parse(body.begin(), body.end(), &builder, Json::input_format_t::json, true, false);
        if (!ok || !builder.error().empty())
            return fail(builder.error().empty() ? std::string("not JSON") : builder.error());
        return root;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

} // namespace

const Json& json_member(const Json& value, std::string_view key) {
    static const Json null_value;
    if (!value.is_object())
        return null_value;
    auto it = value.find(key);
    return it == value.end() ? null_value : *it;
}

const std::string* json_text(const Json& value) {
    return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

Result<Json> read_youtube_json(std::string_view body) {
    return read_tree(body, {}, nullptr);
}

Result<std::vector<SearchEntry>> read_web_candidates(std::string_view body, uint32_t limit) {
    // Each renderer is read as soon as it is complete; the walk then picks them in its own order.
    std::unordered_map<const Json*, std::optional<SearchEntry>> read;
    const std::function<void(const Json&)> on_renderer = [&read](const Json& r) {
        if (r.is_object())
            read[&r] = read_video_renderer(r);
        else
            read.erase(&r);
    };
    auto tree = read_tree(body, "videoRenderer", &on_renderer);
    if (!tree)
        return tl::unexpected(tree.error());
    std::vector<SearchEntry> found;
    for (const Json* renderer : collect_renderers(*tree, "videoRenderer")) {
        if (found.size() >= limit)
            break;
        auto it = read.find(renderer);
        if (it != read.end() && it->second)
            found.push_back(std::move(*it->second));
    }
    return found;
}

std::vector<const Json*> collect_renderers(const Json& value, std::string_view key) {
    std::vector<const Json*> found;
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        // Only arrays and objects can hold a renderer, so texts and numbers are never stacked.
        if (v->is_array()) {
            for (auto it = v->rbegin(); it != v->rend(); ++it)
                if (it->is_structured())
                    stack.push_back(&*it);
        } else if (v->is_object()) {
            auto hit = v->find(key);
            if (hit != v->end()) {
                found.push_back(&*hit);
                continue;
            }
            // Members in ascending key order: pushed backwards so the first comes off first.
            for (auto it = v->rbegin(); it != v->rend(); ++it)
                if (it->is_structured())
                    stack.push_back(&*it);
        }
    }
    return found;
}

std::optional<std::string> read_text(const Json& value) {
    if (const std::string* simple = json_text(json_member(value, "simpleText")))
        return *simple;
    const Json& runs = json_member(value, "runs");
    if (!runs.is_array())
        return std::nullopt;
    std::string out;
    for (const Json& run : runs)
        if (const std::string* text = json_text(json_member(run, "text")))
            out += *text;
    return out;
}

namespace {

// One part of a clock text: an optional "+" and ASCII digits, within 32 bits.
std::optional<uint32_t> clock_part(std::string_view part) {
    if (part.starts_with('+'))
        part.remove_prefix(1);
    if (part.empty())
        return std::nullopt;
    for (char c : part)
        if (c < '0' || c > '9')
            return std::nullopt;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || end != part.data() + part.size())
        return std::nullopt;
    return v;
}

template <class Add> bool read_clock(std::string_view text, Add&& add) {
    if (text.find(':') == std::string_view::npos)
        return false;
    std::string_view rest = trim_white_space(text);
    for (;;) {
        const size_t colon = rest.find(':');
        auto part = clock_part(rest.substr(0, colon));
        if (!part || !add(*part))
            return false;
        if (colon == std::string_view::npos)
            return true;
        rest.remove_prefix(colon + 1);
    }
}

} // namespace

std::optional<double> parse_clock_length(std::string_view text) {
    double total = 0;
    if (!read_clock(text, [&](uint32_t part) {
            total = total * 60 + part;
            return true;
        }))
        return std::nullopt;
    return total;
}

std::optional<uint32_t> parse_clock_seconds_u32(std::string_view text) {
    uint64_t total = 0;
    // A total that leaves 32 bits is no length, never a wrapped one.
    if (!read_clock(text, [&](uint32_t part) {
            total = total * 60 + part;
            return total <= UINT32_MAX;
        }))
        return std::nullopt;
    return static_cast<uint32_t>(total);
}

std::optional<SearchEntry> read_video_renderer(const Json& renderer) {
    if (!renderer.is_object())
        return std::nullopt;
    // One pass over the members: renderers sit all over a large tree, and each lookup of its own
    // would walk the member nodes again.
    const Json *id = nullptr, *owner = nullptr, *byline = nullptr, *views = nullptr, *title = nullptr,
               *length = nullptr;
    for (auto it = renderer.begin(); it != renderer.end(); ++it) {
        const std::string& key = it.key();
        if (key == "videoId")
            id = &*it;
        else if (key == "ownerText")
            owner = &*it;
        else if (key == "longBylineText")
            byline = &*it;
        else if (key == "viewCountText")
            views = &*it;
        else if (key == "title")
            title = &*it;
        else if (key == "lengthText")
            length = &*it;
    }
    const std::string* id_text = id ? json_text(*id) : nullptr;
    if (!id_text)
        return std::nullopt;
    static const Json none;
    SearchEntry e;
    e.id = *id_text;
    e.channel = read_text(owner ? *owner : none);
    if (!e.channel)
        e.channel = read_text(byline ? *byline : none);
    if (auto v = read_text(views ? *views : none); v && v->find("view") != std::string::npos) {
        uint64_t count = 0;
        bool any = false, overflow = false;
        for (char c : *v) {
            if (c < '0' || c > '9')
                continue;
            any = true;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            if (count > (UINT64_MAX - digit) / 10)
                overflow = true;
            else
                count = count * 10 + digit;
        }
        e.view_count = any && !overflow ? count : 0;
    }
    e.title = read_text(title ? *title : none).value_or("");
    if (auto l = read_text(length ? *length : none))
        e.duration = parse_clock_length(*l);
    e.uploader = e.channel;
    return e;
}

} // namespace vorna
