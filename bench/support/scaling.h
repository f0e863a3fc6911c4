#pragma once
// How a reader's cost grows with its input: it is timed on one shape of input at n and at 8n bytes,
// and the benchmark reports t(8n)/t(n) (about 8 for a linear reader, about 64 for a quadratic one)
// and the memory the reader held at its peak, beside the input's size.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorna::bench {

struct ScalingCase {
    std::string reader; // "user.css", "synced lyrics", ...
    std::string shape;  // "one long line", "many tiny records", ...
    size_t n = 64 * 1024; // the smaller input's size in bytes; the larger is 8n
    std::function<std::string(size_t bytes)> make; // an input of about this many bytes in this shape
    std::function<void(std::string_view input)> read; // the reader, run whole on the input
};

// Registers one benchmark "Scaling/<reader>/<shape>" with the counters
// t_n_ms, t_8n_ms, ratio (t(8n)/t(n)), peak_mib (the reader's peak above its start, on the 8n input)
// and peak_x (that peak over the 8n input's size).
void register_scaling(ScalingCase c);

// Registers a table of cases at static-initialisation time: `static const bool x = add_scaling({...});`
bool add_scaling(std::initializer_list<ScalingCase> cases);

// `unit` repeated until the text holds at least `bytes` bytes, between `head` and `tail`.
std::string repeat_to(size_t bytes, std::string_view unit, std::string_view head = {}, std::string_view tail = {});

} // namespace vorna::bench
