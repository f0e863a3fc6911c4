// Reading YouTube's replies: value trees with a depth limit, the renderer walk, text objects and
// clock lengths. Shared by the web search, the YouTube Music search and the radio's queue items.
#include <charconv>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "online/youtube.h"
#include "online/youtube_json.h"

namespace vorna {
namespace {

using Json = nlohmann::json;

// Builds the tree like nlohmann's own DOM reader but refuses a reply nested deeper than the limit,
// before the deep part exists: so neither the reader nor the walks nor the destructor go deep.
class DepthLimitedSax {
public:
    // With false the DOM builder doesn't throw its own errors; they come back as a false return.
    explicit DepthLimitedSax(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    // The depth is checked first, so a container past the limit is never handed to the DOM
    // builder, and the false return stops the parser.
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    // Leaving a container gives its level back, so only nesting counts and not the number of
    // containers: "[[],[]]" reaches depth 2, not 3.
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // Keeps the parser's own message for read_youtube_json; false ends the parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool enter() {
        if (++depth_ > youtube_max_depth) {
            error_ = "the reply is nested more than " + std::to_string(youtube_max_depth) + " levels deep";
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
    std::string error_;
};

} // namespace

// Gives a shared null value when the key is absent or the value is no object, so calls can be
// chained without checks in between. The reference otherwise points into the given tree and lives
// only as long as that tree.
const Json& json_member(const Json& value, std::string_view key) {
    static const Json null_value;
    if (!value.is_object())
        return null_value;
    auto it = value.find(key);
    return it == value.end() ? null_value : *it;
}

// The pointer leads into the value itself, so it must not be kept past it; null means the value is
// not a string.
const std::string* json_text(const Json& value) {
    return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

// The strict flag, the first of the two at the end, makes text after the JSON value an error. The
// catch turns whatever the parser or the builder still throws into a failed result.
Result<Json> read_youtube_json(std::string_view body) {
    try {
        Json root;
        DepthLimitedSax sax(root);
        const bool ok =
            Json::sax_parse(body.begin(), body.end(), &sax, Json::input_format_t::json, true, false);
        if (!ok || !sax.error().empty())
            return fail(sax.error().empty() ? std::string("not JSON") : sax.error());
        return root;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// Walks the tree with its own stack and gives pointers to the values stored under the key, in
// array order and key order. They point into the given tree, which must outlive them.
std::vector<const Json*> collect_renderers(const Json& value, std::string_view key) {
    std::vector<const Json*> found;
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        if (v->is_array()) {
            // The stack gives back the last item pushed, so the array goes on from its end: for
            // [a, b], b is pushed first and a comes off first.
            for (auto it = v->rbegin(); it != v->rend(); ++it)
                stack.push_back(&*it);
        } else if (v->is_object()) {
            auto hit = v->find(key);
            if (hit != v->end()) {
                found.push_back(&*hit);
                // Neither the hit nor its sibling members are searched further, so a renderer
                // nested inside a found one is not listed.
                continue;
            }
            // Members in ascending key order: pushed backwards so the first comes off first.
            for (auto it = v->rbegin(); it != v->rend(); ++it)
                stack.push_back(&*it);
        }
    }
    return found;
}

// Prefers "simpleText" and otherwise joins the "text" of the runs, so runs of "3" and " views"
// give "3 views". Runs without a text are passed over, and an empty list gives an empty string,
// not none.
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
    // std::from_chars takes no leading "+", so one is cut off here; a second one fails the digit
    // test below.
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

// Hands the parts between the colons to add from left to right and stops as soon as a part is bad
// or add refuses it. A text without a colon is no clock, and "3:" fails because its last part is
// empty.
template <class Add> bool read_clock(std::string_view text, Add&& add) {
    if (text.find(':') == std::string_view::npos)
        return false;
    std::string_view rest = trim_white_space(text);
    for (;;) {
        const size_t colon = rest.find(':');
        // For the last part colon is npos, and substr then takes all that is left.
        auto part = clock_part(rest.substr(0, colon));
        if (!part || !add(*part))
            return false;
        if (colon == std::string_view::npos)
            return true;
        rest.remove_prefix(colon + 1);
    }
}

} // namespace

// Each part moves the earlier ones up by a factor of 60: "1:02:03" goes 1, 62, 3723. Parts above
// 59 are taken as they are, so "1:75" is 135.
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
            // The total was within 32 bits before this step and so is the part, so this cannot
            // wrap in 64 bits.
            total = total * 60 + part;
            return total <= UINT32_MAX;
        }))
        return std::nullopt;
    return static_cast<uint32_t>(total);
}

// Only the id is required; a missing title becomes an empty string.
std::optional<SearchEntry> read_video_renderer(const Json& renderer) {
    const std::string* id = json_text(json_member(renderer, "videoId"));
    if (!id)
        return std::nullopt;
    SearchEntry e;
    e.id = *id;
    e.channel = read_text(json_member(renderer, "ownerText"));
    if (!e.channel)
        e.channel = read_text(json_member(renderer, "longBylineText"));
    if (auto views = read_text(json_member(renderer, "viewCountText"));
        views && views->find("view") != std::string::npos) {
        // Digits are gathered and all else is skipped, so "1,234 views" gives 1234. "No views" has
        // no digit and gives 0, as does a number past 64 bits.
        uint64_t count = 0;
        bool any = false, overflow = false;
        for (char c : *views) {
            if (c < '0' || c > '9')
                continue;
            any = true;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            // Tested before multiplying, since an unsigned overflow would wrap without a sign.
            if (count > (UINT64_MAX - digit) / 10)
                overflow = true;
            else
                count = count * 10 + digit;
        }
        e.view_count = any && !overflow ? count : 0;
    }
    e.title = read_text(json_member(renderer, "title")).value_or("");
    if (auto length = read_text(json_member(renderer, "lengthText")))
        e.duration = parse_clock_length(*length);
    e.uploader = e.channel;
    return e;
}

} // namespace vorna
