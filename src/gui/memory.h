#pragma once
// Per-id temporary memory of one context: typed values that live for the run unless removed.
#include <any>
#include <cstdint>
#include <unordered_map>

namespace vorna::gui {

using Id = uint32_t; // Dear ImGui's id width

class Memory {
public:
    template <class T> T* get(Id id) {
        auto it = slots_.find(id);
        return it == slots_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T> T& get_or(Id id, T init) {
        auto it = slots_.find(id);
        if (it == slots_.end() || !std::any_cast<T>(&it->second))
            it = slots_.insert_or_assign(id, std::any(std::move(init))).first;
        return *std::any_cast<T>(&it->second);
    }
    template <class T> void insert(Id id, T value) {
        slots_.insert_or_assign(id, std::any(std::move(value)));
    }
    void remove(Id id) { slots_.erase(id); }
    size_t size() const { return slots_.size(); }

private:
    std::unordered_map<Id, std::any> slots_;
};

} // namespace vorna::gui
