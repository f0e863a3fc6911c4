/*
 * Makes the counted text nodes and keeps the hash table through which equal texts come to share
 * one. A lookup probes from the text's hash; a miss makes a node, adds a count for the pool and
 * stores it. The table takes no lock, so one pool must not be used by several threads at once,
 * though the texts it hands out may cross threads.
 */
#include "base/shared_str.h"

#include <malloc.h>

namespace vorna {

SharedStr::SharedStr(std::string&& s) {
    if (s.empty())
        return;
    node_ = new Node;
    node_->text = std::move(s);
}

SharedStr::Node* SharedStr::make(std::string_view s) {
    if (s.empty())
        return nullptr;
    auto* n = new Node;
    n->text.assign(s);
    return n;
}

const std::string& SharedStr::empty_string() {
    static const std::string empty;
    return empty;
}

size_t SharedStr::node_bytes() const {
    if (!node_)
        return 0;
    size_t bytes = malloc_usable_size(node_) + sizeof(size_t);
    // Up to 15 characters sit inside the std::string itself (libstdc++), so only longer texts own
    // a second block.
    if (node_->text.capacity() > 15)
        bytes += malloc_usable_size(const_cast<char*>(node_->text.data())) + sizeof(size_t);
    return bytes;
}

namespace {
constexpr uint64_t pointer_bits = (uint64_t{1} << 48) - 1;

uint64_t hash_of(std::string_view s) {
    return std::hash<std::string_view>{}(s);
}
} // namespace

TextPool::Node* TextPool::node_in(uint64_t slot) {
    return reinterpret_cast<Node*>(slot & pointer_bits);
}

TextPool::~TextPool() {
    // Gives back only the pool's count; a text still held elsewhere lives on.
    for (uint64_t slot : slots_)
        if (Node* n = node_in(slot); n && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete n;
}

void TextPool::reserve(size_t n) {
    size_t slots = 16;
    while (slots < n + n / 2) // at most two thirds full
        slots *= 2;
    if (slots > slots_.size())
        grow(slots);
}

void TextPool::grow(size_t slots) {
    std::vector<uint64_t> old(slots, 0);
    old.swap(slots_);
    const size_t mask = slots - 1;
    for (uint64_t slot : old) {
        if (!slot)
            continue;
        // Must start where intern starts, at the low 32 bits of the hash, or stored texts would
        // not be found again.
        size_t i = node_in(slot)->hash & mask;
        while (slots_[i])
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

SharedStr TextPool::intern(std::string_view s) {
    if (s.empty())
        return {};
    // Keeps free slots, which end the probe loops: 64 slots take 42 texts, and the 43rd (129 >
    // 128) doubles them.
    if ((count_ + 1) * 3 > slots_.size() * 2)
        grow(slots_.empty() ? 64 : slots_.size() * 2);
    const uint64_t h = hash_of(s);
    const uint64_t tag = h & ~pointer_bits;
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<uint32_t>(h) & mask;
    while (uint64_t slot = slots_[i]) {
        if ((slot & ~pointer_bits) == tag) {
            Node* n = node_in(slot);
            if (n->text.size() == s.size() && std::string_view(n->text) == s) {
                SharedStr t;
                t.node_ = n;
                t.retain();
                return t;
            }
        }
        i = (i + 1) & mask;
    }
    SharedStr t(s);
    if (reinterpret_cast<uint64_t>(t.node_) & ~pointer_bits)
        return t; // an address past 48 bits (never from today's allocators) stays out of the pool
    t.node_->hash = static_cast<uint32_t>(h);
    t.retain(); // the pool's count
    slots_[i] = tag | reinterpret_cast<uint64_t>(t.node_);
    ++count_;
    return t;
}

} // namespace vorna
