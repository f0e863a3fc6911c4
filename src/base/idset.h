#pragma once
// A set of ids as one sorted array: a third of a hash set's memory for the tens of thousands of liked
// songs, still found in a few comparisons.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

class IdSet {
public:
    IdSet() = default;
    // Any order, repeats allowed.
    explicit IdSet(std::vector<std::string> ids) : ids_(std::move(ids)) {
        std::sort(ids_.begin(), ids_.end());
        ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
        ids_.shrink_to_fit();
    }

    bool contains(std::string_view id) const {
        return std::binary_search(ids_.begin(), ids_.end(), id, Less{});
    }
    size_t count(std::string_view id) const { return contains(id) ? 1 : 0; }
    // True when the id was not there yet.
    bool insert(std::string id) {
        auto at = std::lower_bound(ids_.begin(), ids_.end(), id, Less{});
        if (at != ids_.end() && *at == id)
            return false;
        ids_.insert(at, std::move(id));
        return true;
    }
    // How many were removed (0 or 1).
    size_t erase(std::string_view id) {
        auto at = std::lower_bound(ids_.begin(), ids_.end(), id, Less{});
        if (at == ids_.end() || *at != id)
            return 0;
        ids_.erase(at);
        return 1;
    }
    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    void clear() { ids_.clear(); }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }
    bool operator==(const IdSet&) const = default;

private:
    struct Less {
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    std::vector<std::string> ids_;
};

} // namespace vorna
