#pragma once
// Per-id temporary memory of one context: typed values that live for the run unless removed.
// The layer's own bookkeeping (animations, drag state) is kept as transient entries instead, which
// are dropped once they are at rest and have not been used for a while.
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
    void remove(Id id) {
        slots_.erase(id);
        transient_.erase(id);
    }
    size_t size() const { return slots_.size(); }

    // A transient entry: used now; at_rest says whether dropping it would change nothing visible.
    template <class T> T* get_transient(Id id, double now) {
        T* v = get<T>(id);
        if (v)
            transient_[id].used = now;
        return v;
    }
    template <class T> T& get_or_transient(Id id, T init, double now) {
        auto it = slots_.find(id);
        if (it == slots_.end() || !std::any_cast<T>(&it->second))
            it = slots_.insert_or_assign(id, std::any(std::move(init))).first;
        transient_[id].used = now;
        return *std::any_cast<T>(&it->second);
    }
    void set_rest(Id id, bool at_rest) {
        if (auto it = transient_.find(id); it != transient_.end())
            it->second.at_rest = at_rest;
    }
    // Drops the transient entries at rest and unused for more than idle seconds.
    void sweep(double now, double idle) {
        for (auto it = transient_.begin(); it != transient_.end();) {
            if (it->second.at_rest && now - it->second.used > idle) {
                slots_.erase(it->first);
                it = transient_.erase(it);
            } else {
                ++it;
            }
        }
    }
    size_t transient_count() const { return transient_.size(); }

private:
    struct Use {
        double used = 0;
        bool at_rest = true;
    };
    std::unordered_map<Id, std::any> slots_;
    std::unordered_map<Id, Use> transient_;
};

} // namespace vorna::gui
