#pragma once
// A text that never changes once made, shared by every copy: one pointer wide, a copy costs a count.
// Libraries hold the same album, artist and cover texts on thousands of songs and the same song in
// several lists; with this they hold each text once. Songs cross threads, so the count is atomic.
// It reads like a `const std::string`; the empty text holds nothing.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vorna {

class SharedStr {
public:
    SharedStr() noexcept = default;
    SharedStr(std::string_view s) : node_(make(s)) {}
    SharedStr(const std::string& s) : SharedStr(std::string_view(s)) {}
    SharedStr(std::string&& s);
    SharedStr(const char* s) : SharedStr(std::string_view(s)) {}
    SharedStr(const SharedStr& o) noexcept : node_(o.node_) { retain(); }
    SharedStr(SharedStr&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
    ~SharedStr() { release(); }
    SharedStr& operator=(const SharedStr& o) noexcept {
        SharedStr(o).swap(*this);
        return *this;
    }
    SharedStr& operator=(SharedStr&& o) noexcept {
        SharedStr(std::move(o)).swap(*this);
        return *this;
    }
    SharedStr& operator=(std::string_view s) { return *this = SharedStr(s); }
    SharedStr& operator=(const std::string& s) { return *this = SharedStr(s); }
    SharedStr& operator=(std::string&& s) { return *this = SharedStr(std::move(s)); }
    SharedStr& operator=(const char* s) { return *this = SharedStr(s); }
    void swap(SharedStr& o) noexcept { std::swap(node_, o.node_); }

    const std::string& str() const { return node_ ? node_->text : empty_string(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    std::string_view view() const { return str(); }

    bool empty() const { return !node_ || node_->text.empty(); }
    size_t size() const { return node_ ? node_->text.size() : 0; }
    size_t length() const { return size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    char operator[](size_t i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string substr(size_t pos = 0, size_t n = std::string::npos) const { return str().substr(pos, n); }
    size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = std::string::npos) const { return view().rfind(s, pos); }
    size_t rfind(char c, size_t pos = std::string::npos) const { return view().rfind(c, pos); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }
    bool ends_with(std::string_view s) const { return view().ends_with(s); }
    int compare(std::string_view s) const { return view().compare(s); }

    // True when both are the same node (or both empty): equal without looking at the characters.
    bool same_node(const SharedStr& o) const { return node_ == o.node_; }
    // Copies that hold this node, for tests and the memory figures; 0 for the empty text.
    uint32_t use_count() const { return node_ ? node_->refs.load(std::memory_order_relaxed) : 0; }
    // The node's address (null for the empty text), for counting distinct texts.
    const void* node() const { return node_; }
    // Heap bytes of one node with its characters (as the allocator asks for them).
    size_t node_bytes() const;

    friend bool operator==(const SharedStr& a, const SharedStr& b) {
        return a.node_ == b.node_ || a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const SharedStr& a, const SharedStr& b) {
        return a.view() <=> b.view();
    }
    friend bool operator==(const SharedStr& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedStr& a, std::string_view b) { return a.view() <=> b; }
    friend bool operator==(const SharedStr& a, const std::string& b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedStr& a, const std::string& b) {
        return a.view() <=> std::string_view(b);
    }
    friend bool operator==(const SharedStr& a, const char* b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedStr& a, const char* b) {
        return a.view() <=> std::string_view(b);
    }

    friend std::string operator+(const SharedStr& a, std::string_view b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a.view()).append(b);
        return s;
    }
    friend std::string operator+(std::string_view a, const SharedStr& b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a).append(b.view());
        return s;
    }
    friend std::string operator+(const SharedStr& a, const char* b) { return a + std::string_view(b); }
    friend std::string operator+(const char* a, const SharedStr& b) { return std::string_view(a) + b; }
    friend std::string operator+(const SharedStr& a, const std::string& b) { return a + std::string_view(b); }
    friend std::string operator+(const std::string& a, const SharedStr& b) { return std::string_view(a) + b; }
    friend std::string operator+(const SharedStr& a, const SharedStr& b) { return a + b.view(); }
    friend std::string operator+(const SharedStr& a, char b) { return a + std::string_view(&b, 1); }
    friend std::string operator+(char a, const SharedStr& b) { return std::string_view(&a, 1) + b; }

private:
    friend class TextPool;
    struct Node {
        std::atomic<uint32_t> refs{1};
        uint32_t hash = 0; // the pool's hash, in the room the count leaves
        std::string text;
    };
    static Node* make(std::string_view s);
    static const std::string& empty_string();
    void retain() const {
        if (node_)
            node_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (node_ && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node_;
    }

    Node* node_ = nullptr;
};

// Equal texts made through one pool share one node. A reader of a stored library holds one for the
// length of a read, so the songs it makes share their texts; the texts outlive the pool.
class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    ~TextPool();

    // Room for about n distinct texts without growing.
    void reserve(size_t n);
    SharedStr intern(std::string_view s);
    size_t size() const { return count_; }

private:
    using Node = SharedStr::Node;
    static Node* node_in(uint64_t slot);
    void grow(size_t slots);

    // Open addressing, a power of two long. A slot holds a node (which holds one count for the pool)
    // with the top 16 bits of its hash in the pointer's unused top bits, so most probes that miss
    // never touch the node.
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
};

} // namespace vorna

template <> struct std::hash<vorna::SharedStr> {
    size_t operator()(const vorna::SharedStr& s) const noexcept {
        return std::hash<std::string_view>{}(s.view());
    }
};

template <> struct fmt::formatter<vorna::SharedStr> : fmt::formatter<std::string_view> {
    template <class Ctx> auto format(const vorna::SharedStr& s, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(s.view(), ctx);
    }
};
