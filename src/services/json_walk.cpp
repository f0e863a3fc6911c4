#include "services/json_walk.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorna {

namespace {

using Json = nlohmann::json;
using Kind = JsonValue::Kind;

// Keeps the path of the open objects and arrays down to max_depth; deeper ones are only counted (the
// parser keeps a bit for each).
class Walker final : public nlohmann::json_sax<Json> {
public:
    Walker(size_t max_depth, const JsonEnter& enter, const JsonLeave& leave)
        : max_depth_(max_depth), keys_(max_depth), enter_(enter), leave_(leave) {
        path_.reserve(max_depth);
    }

    bool null() override { return scalar({Kind::Null}); }
    bool boolean(bool) override { return scalar({Kind::Bool}); }
    bool number_integer(number_integer_t) override { return scalar({Kind::Integer}); }
    bool number_unsigned(number_unsigned_t v) override { return scalar({Kind::Unsigned, {}, v}); }
    bool number_float(number_float_t, const string_t&) override { return scalar({Kind::Float}); }
    bool string(string_t& v) override { return scalar({Kind::String, v}); }
    bool binary(binary_t&) override { return scalar({Kind::Null}); } // never in a JSON text
    bool start_object(std::size_t) override { return begin(Kind::Object, false); }
    bool start_array(std::size_t) override { return begin(Kind::Array, true); }
    bool end_object() override { return end(Kind::Object); }
    bool end_array() override { return end(Kind::Array); }
    bool key(string_t& k) override {
        if (open_ - 1 < max_depth_) {
            keys_[open_ - 1] = k;
            path_[open_ - 1].key = keys_[open_ - 1];
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool seen() const { return open_ <= max_depth_; }
    std::span<const JsonStep> path() const { return {path_.data(), open_}; }

    // After a value inside an array, the next one is the array's next element.
    void next() {
        if (open_ > 0 && open_ - 1 < max_depth_ && path_[open_ - 1].element)
            ++path_[open_ - 1].index;
    }
    bool scalar(const JsonValue& v) {
        if (seen())
            enter_(path(), v);
        next();
        return true;
    }
    bool begin(Kind kind, bool array) {
        if (seen())
            enter_(path(), JsonValue{kind});
        if (open_ < max_depth_)
            path_.push_back(JsonStep{{}, 0, array});
        ++open_;
        return true;
    }
    bool end(Kind kind) {
        --open_;
        if (open_ < max_depth_)
            path_.pop_back();
        if (seen() && leave_)
            leave_(path(), kind);
        next();
        return true;
    }

    const size_t max_depth_;
    size_t open_ = 0;               // objects and arrays open at this point
    std::vector<JsonStep> path_;    // one step for each open one down to max_depth
    std::vector<std::string> keys_; // the keys the steps point into
    const JsonEnter& enter_;
    const JsonLeave& leave_;
};

} // namespace

bool walk_json(std::string_view text, size_t max_depth, const JsonEnter& enter, const JsonLeave& leave) {
    Walker walker(max_depth, enter, leave);
    return Json::sax_parse(text, &walker);
}

} // namespace vorna
