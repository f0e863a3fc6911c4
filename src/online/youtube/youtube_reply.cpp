// Reading YouTube's replies: value trees with a depth limit, the renderer walk, text objects and
// clock lengths. Shared by the web search, the YouTube Music search and the radio's queue items.
#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/held.h"
#include "base/unicode.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

namespace vorna {
namespace {

using Json = nlohmann::json;

// What a reader keeps of a reply.
struct Keep {
    // The values under this key are kept whole; empty: the whole reply is kept.
    std::string_view key;
    // Outside those values only the arrays and objects on the way to one are kept: texts, numbers
    // and branches without such a value are let go as they end, so a reply of junk around a few
    // renderers holds only the renderers. collect_renderers(tree, key) finds the same values.
    bool only_the_way = false;
    // Called with each object under `key` the moment it is complete (and with null when the key is
    // met, as its earlier value is gone).
    const std::function<void(const Json&)>* on_value = nullptr;
    // After on_value, the object is let go and null stands in its place.
    bool drop_after = false;
    // When not empty, of an object under `key` only these members are kept, each read as a text
    // object: its "simpleText" and its "runs", of which only the "text" of each run, the runs' texts
    // joined into one run as they come. read_video_renderer reads the same from it.
    std::span<const std::string_view> text_fields;
};

// Builds the value tree as nlohmann's own DOM reader does, but refuses a reply nested deeper than
// the limit before the deep part exists: so neither the reader nor the walks nor the destructor go
// deep. The objects under one chosen key can be handed to a reader the moment they are complete,
// while their bytes are still in the cache.
class TreeBuilder {
public:
    TreeBuilder(Json& root, const Keep& keep, size_t text_size)
        : root_(root), keep_(keep), text_size_(text_size) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(Json::number_integer_t v) { return value(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value(v); }
    bool string(Json::string_t& v) { return value(std::move(v)); }
    bool binary(Json::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(Json::string_t& k) {
        if (skipping_ > 0)
            return true;
        Open& parent = stack_.back();
        if (parent.role != Role::Any) {
            key_is_hot_ = false;
            skip_next_ = !keeps(parent.role, k);
            if (skip_next_)
                return true;
            field_is_runs_ = k == "runs";
            element_ = &parent.value->get_ref<Json::object_t&>()[std::move(k)];
            return true;
        }
        // The lexer starts every token afresh, so its text can be moved out.
        key_is_hot_ = !keep_.key.empty() && k == keep_.key;
        if (!key_is_hot_ && pruning(parent)) {
            // The member is made only when its value turns out to be an array or an object.
            pending_key_ = std::move(k);
            element_ = nullptr;
            return true;
        }
        element_ = &parent.value->get_ref<Json::object_t&>()[std::move(k)];
        if (key_is_hot_ && keep_.on_value) {
            // A key given twice: its earlier value is gone, and so is what was read of it.
            *element_ = nullptr;
            (*keep_.on_value)(*element_);
        }
        return true;
    }
    bool end_object() {
        if (skipping_ > 0)
            return --skipping_, true;
        Open& top = stack_.back();
        if (top.hot && keep_.on_value) {
            (*keep_.on_value)(*top.value);
            if (keep_.drop_after)
                *top.value = nullptr;
        }
        return close();
    }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() {
        if (skipping_ > 0)
            return --skipping_, true;
        return close();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    // The part of a renderer an array or object is, when only its text fields are kept.
    enum class Role : uint8_t {
        Any,      // not inside such a renderer
        Renderer, // the renderer: only the text fields
        Field,    // a text field: only "simpleText" and "runs"
        Runs,     // a field's "runs": only its objects
        Run,      // one run: only its "text"
        Empty,    // nothing inside is read: kept empty, for its kind alone
    };
    struct Open {
        Json* value;
        bool hot;   // the value of the chosen key
        bool whole; // kept whole: it is, or lies inside, a value of the chosen key
        Role role;
        std::string key; // its key in its parent object, while its place may still be let go
    };

    bool pruning(const Open& parent) const { return keep_.only_the_way && !parent.whole; }

    bool keeps(Role role, std::string_view k) const {
        switch (role) {
        case Role::Renderer:
            return std::find(keep_.text_fields.begin(), keep_.text_fields.end(), k) !=
                   keep_.text_fields.end();
        case Role::Field:
            return k == "simpleText" || k == "runs";
        case Role::Run:
            return k == "text";
        default:
            return false;
        }
    }
    // The role of an array or object opening in `parent`; none when it is not kept at all.
    std::optional<Role> role_in(const Open& parent, bool object) const {
        switch (parent.role) {
        case Role::Any:
            return Role::Any;
        case Role::Renderer:
            return object ? Role::Field : Role::Empty;
        case Role::Field:
            return object || !field_is_runs_ ? Role::Empty : Role::Runs;
        case Role::Runs:
            if (object)
                return Role::Run;
            return std::nullopt;
        case Role::Run:
            return Role::Empty;
        case Role::Empty:
            return std::nullopt;
        }
        return std::nullopt;
    }

    template <class V> bool value(V&& v) {
        const bool hot = key_is_hot_;
        key_is_hot_ = false;
        if (skipping_ > 0)
            return true;
        if (!stack_.empty() && stack_.back().role != Role::Any) {
            // Inside a renderer of text fields only a field's own text or a run's text is read.
            const Role role = stack_.back().role;
            const bool skip = std::exchange(skip_next_, false);
            if (!skip && role != Role::Runs && role != Role::Empty)
                place(std::forward<V>(v));
            return true;
        }
        if (!stack_.empty() && !hot && pruning(stack_.back())) {
            // No renderer lies in a text or a number. A key given twice loses its earlier value.
            if (stack_.back().value->is_object())
                stack_.back().value->get_ref<Json::object_t&>().erase(pending_key_);
            return true;
        }
        place(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t type) {
        if (stack_.size() + skipping_ >= static_cast<size_t>(youtube_max_depth)) {
            error_ = "the reply is nested more than " + std::to_string(youtube_max_depth) + " levels deep";
            return false;
        }
        if (skipping_ > 0)
            return ++skipping_, true;
        const bool object = type == Json::value_t::object;
        Role role = Role::Any;
        if (!stack_.empty()) {
            const std::optional<Role> r = role_in(stack_.back(), object);
            const bool skip = std::exchange(skip_next_, false);
            if (!r || skip) {
                skipping_ = 1;
                key_is_hot_ = false;
                return true;
            }
            role = *r;
        }
        const bool in_object = !stack_.empty() && stack_.back().value->is_object();
        const bool hot = key_is_hot_ && in_object;
        if (hot && object && !keep_.text_fields.empty())
            role = Role::Renderer;
        const bool whole = hot || (!stack_.empty() && stack_.back().whole) || !keep_.only_the_way;
        // What is kept whole stays in the tree: it may hold no more lists and objects than the text allows.
        if (whole && !held_.count(tree_container_text_bytes, text_size_, held_free_in_reply)) {
            error_ = std::string(too_many_records_text);
            return false;
        }
        std::string key;
        if (in_object && element_ == nullptr) {
            element_ = &stack_.back().value->get_ref<Json::object_t&>()[pending_key_];
            key = std::move(pending_key_);
        }
        Json* placed = place(type);
        key_is_hot_ = false;
        stack_.push_back({placed, hot, whole, role, std::move(key)});
        return true;
    }
    bool close() {
        Open top = std::move(stack_.back());
        stack_.pop_back();
        key_is_hot_ = false;
        if (top.role == Role::Run) {
            join_run();
            return true;
        }
        // An array or object with nothing kept inside leaves its parent too.
        if (!top.whole && !stack_.empty() && top.value->empty()) {
            Json& parent = *stack_.back().value;
            if (parent.is_array())
                parent.get_ref<Json::array_t&>().pop_back();
            else
                parent.get_ref<Json::object_t&>().erase(top.key);
        }
        return true;
    }
    // A run just ended: its text goes onto the run before it, and a run without a text is let go,
    // so a field of a million runs holds one.
    void join_run() {
        auto& runs = stack_.back().value->get_ref<Json::array_t&>();
        const Json& text = json_member(runs.back(), "text");
        if (!text.is_string()) {
            runs.pop_back();
            return;
        }
        if (runs.size() < 2)
            return;
        runs[runs.size() - 2]["text"].get_ref<std::string&>() += text.get_ref<const std::string&>();
        runs.pop_back();
    }
    // Puts a new value where the reader stands and gives its place.
    template <class V> Json* place(V&& v) {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        if (stack_.back().value->is_array()) {
            auto& array = stack_.back().value->get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(v));
            return &array.back();
        }
        *element_ = Json(std::forward<V>(v));
        return element_;
    }

    Json& root_;
    const Keep& keep_;
    size_t text_size_;
    HeldRecords held_;
    std::vector<Open> stack_; // the open arrays and objects
    Json* element_ = nullptr; // the member value the next value goes into
    std::string pending_key_; // the key of a member not made yet
    bool key_is_hot_ = false;
    bool skip_next_ = false;     // the next value is a member not kept
    bool field_is_runs_ = false; // the member being read is a field's "runs"
    size_t skipping_ = 0;        // arrays and objects open inside one not kept
    std::string error_;
};

Result<Json> read_tree(std::string_view body, const Keep& keep) {
    try {
        Json root;
        TreeBuilder builder(root, keep, body.size());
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
    return read_tree(body, {});
}

Result<Json> read_youtube_json(std::string_view body, std::string_view key) {
    return read_tree(body, {key, true});
}

Result<std::vector<SearchEntry>> read_web_candidates(std::string_view body, uint32_t limit) {
    // Each renderer is read as soon as it is complete and then let go; the walk then picks the
    // candidates in its own order.
    std::unordered_map<const Json*, SearchEntry> read;
    const std::function<void(const Json&)> on_renderer = [&read](const Json& r) {
        std::optional<SearchEntry> e = r.is_object() ? read_video_renderer(r) : std::nullopt;
        if (e)
            read.insert_or_assign(&r, std::move(*e));
        else
            read.erase(&r);
    };
    static constexpr std::string_view fields[] = {"videoId",       "ownerText", "longBylineText",
                                                  "viewCountText", "title",     "lengthText"};
    auto tree = read_tree(body, {"videoRenderer", true, &on_renderer, true, fields});
    if (!tree)
        return tl::unexpected(tree.error());
    std::vector<SearchEntry> found;
    for (const Json* renderer : collect_renderers(*tree, "videoRenderer")) {
        if (found.size() >= limit)
            break;
        auto it = read.find(renderer);
        if (it != read.end())
            found.push_back(std::move(it->second));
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
