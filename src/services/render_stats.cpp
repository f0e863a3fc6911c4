/*
 * Sums up frame timings over windows of at least three seconds and turns each busy window into a
 * few log lines. RenderLog::frame adds every frame to running sums; the frame that reaches the end
 * of the window formats them, asks the callbacks for the painter's, the pictures' and the
 * process's numbers, and clears the sums. read_process_memory has the shape the memory callback
 * needs, while physical_pixels stands on its own. RenderLog holds its state without a lock, so
 * calls to frame must not overlap.
 */
#include "services/render_stats.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <sys/resource.h>

#include <fmt/format.h>

namespace vorna {

// Each line of the status file is tried against three keys. A figure whose line is absent stays 0;
// only when none is found is the whole reading given up.
std::optional<ProcessMemory> read_process_memory() {
    std::ifstream in("/proc/self/status");
    if (!in)
        return std::nullopt;
    ProcessMemory m;
    uint64_t anon = 0, swap = 0;
    bool any = false;
    std::string line;
    while (std::getline(in, line)) {
        auto value = [&](std::string_view key, uint64_t& out) {
            if (!line.starts_with(key))
                return;
            std::istringstream s(line.substr(key.size()));
            uint64_t kb = 0;
            if (s >> kb) {
                // The kernel writes these figures in kB of 1024 bytes, so "VmRSS: 2048 kB" gives
                // 2097152.
                out = kb * 1024;
                any = true;
            }
        };
        value("VmRSS:", m.resident);
        value("RssAnon:", anon);
        value("VmSwap:", swap);
    }
    if (!any)
        return std::nullopt;
    m.private_bytes = anon + swap;
    m.resident_private = anon;
    // Minor and major faults are added up. If getrusage fails, the count stays 0 and the memory
    // figures are still returned.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        m.page_faults = static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
    return m;
}

uint32_t physical_pixels(float points, float pixels_per_point) {
    const double v = double(points) * double(pixels_per_point);
    // Written as a negation so that NaN gives 0 too.
    if (!(v > 0))
        return 0;
    // Converting a double beyond the target's range is undefined, so it is capped first. Within
    // range the fraction is cut off: 100.5 points at 1.5 make 150.75, which gives 150.
    if (v >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

namespace {
double ms(RenderClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
double mib(uint64_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}
} // namespace

std::vector<std::string> RenderLog::frame(const RenderFrame& f,
                                          const std::function<painter::RenderStats()>& take_stats,
                                          const std::function<PictureMemory()>& pictures,
                                          const std::function<std::optional<ProcessMemory>()>& memory) {
    std::vector<std::string> lines;
    if (!window_start_)
        window_start_ = f.start;
    ++frames_;
    // A start later than now counts as no work instead of a negative time.
    const auto work = f.now >= f.start ? f.now - f.start : RenderClock::duration{};
    work_sum_ += work;
    work_max_ = std::max(work_max_, work);
    if (previous_start_ && f.start >= *previous_start_) {
        const auto gap = f.start - *previous_start_;
        // Longer gaps are pauses in drawing and would swamp the average: 16 ms counts, 700 ms
        // doesn't.
        if (gap < std::chrono::milliseconds(500)) {
            ++gap_count_;
            gap_sum_ += gap;
            gap_max_ = std::max(gap_max_, gap);
        }
    }
    // The figure belongs to the previous frame and may be missing, so it has a count of its own to
    // divide by.
    if (f.cpu_secs) {
        ++cpu_count_;
        cpu_total_ms_ += *f.cpu_secs * 1000.0;
        cpu_max_ms_ = std::max(cpu_max_ms_, *f.cpu_secs * 1000.0);
    }
    for (const auto& c : f.causes)
        ++causes_[c];
    previous_start_ = f.start;

    // The frame that closes a window is already in its sums. The next window opens at the next
    // frame's start, so idle time between the two belongs to neither.
    if (f.now < *window_start_ || f.now - *window_start_ < std::chrono::seconds(3))
        return lines;

    // Ten gaps also keep the divisions by gap_count_ and frames_ below away from zero.
    const bool write = gap_count_ >= 10;
    if (write)
        lines.push_back(fmt::format(
            "frames: {} in 3 s, ui work avg {:.1f} ms max {:.1f} ms, gap between frames avg {:.1f} ms max "
            "{:.1f} ms, whole frame cpu (draw + render, no vsync wait) avg {:.1f} ms max {:.1f} ms, window "
            "{}x{} px",
            frames_, ms(work_sum_) / frames_, ms(work_max_), ms(gap_sum_) / gap_count_, ms(gap_max_),
            cpu_total_ms_ / std::max<uint32_t>(cpu_count_, 1), cpu_max_ms_, f.width_px, f.height_px));
    // Taken for an unwritten window too, or its counts would run into the next window's line.
    const painter::RenderStats stats = take_stats ? take_stats() : painter::RenderStats{};
    if (write) {
        // At least 1, so a window without a size doesn't divide by zero. At 800x600, 960000
        // covered pixels show as 2.00x.
        const double area = std::max<double>(double(f.width_px) * double(f.height_px), 1.0);
        lines.push_back(fmt::format(
            "painter: {} drawn, {} skipped (same as on screen), last drawn frame: {} draw "
            "calls, {} triangles, shaded area {:.2f}x the window, redrawn {:.2f}x the window, render "
            "wait avg {:.1f} ms",
            stats.frames_drawn, stats.frames_skipped, stats.meshes, stats.triangles,
            double(stats.covered_pixels) / area, double(stats.redrawn_pixels) / area,
            double(stats.render_wait_secs) * 1000.0 / std::max<uint32_t>(stats.frames_drawn, 1)));
        const PictureMemory p = pictures ? pictures() : PictureMemory{};
        std::string mem =
            fmt::format("memory: {} textures, picture textures {:.1f} MB, decoded pictures kept "
                        "{:.1f} MB, downloaded picture files kept {:.1f} MB",
                        p.textures, mib(p.texture_bytes), mib(p.decoded_bytes), mib(p.file_bytes));
        mem += fmt::format(", painter textures {} holding {:.1f} MB (font atlases {:.1f} MB, font glyphs "
                           "kept {:.1f} MB, kept frames {:.1f} MB)",
                           stats.textures, mib(stats.texture_bytes), mib(stats.coverage_texture_bytes),
                           mib(p.glyph_bytes), mib(stats.frame_texture_bytes));
        if (auto m = memory ? memory() : std::nullopt) {
            // The counter runs for the life of the process, so the line shows its growth since the
            // last written line, and the first line shows everything so far. A smaller reading,
            // such as the 0 left by a failed getrusage, shows as 0.
            const uint64_t faults = m->page_faults >= faults_seen_ ? m->page_faults - faults_seen_ : 0;
            faults_seen_ = m->page_faults;
            mem += fmt::format(
                ", process private {:.0f} MB, working set {:.0f} MB (private memory: {:.0f} MB), {} "
                "page faults since last line",
                mib(m->private_bytes), mib(m->resident), mib(m->resident_private), faults);
        }
        lines.push_back(std::move(mem));
        std::vector<std::pair<std::string, uint32_t>> top(causes_.begin(), causes_.end());
        // The busiest cause comes first; causes with equal counts have no fixed order.
        std::sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (top.size() > 4)
            top.resize(4);
        std::string asked = "redraw asked by: ";
        for (size_t i = 0; i < top.size(); ++i)
            asked += fmt::format("{}{} x{}", i ? " | " : "", top[i].first, top[i].second);
        lines.push_back(std::move(asked));
    }
    // A new window; the previous frame start stays.
    window_start_.reset();
    frames_ = 0;
    work_sum_ = work_max_ = gap_sum_ = gap_max_ = {};
    gap_count_ = 0;
    cpu_total_ms_ = cpu_max_ms_ = 0;
    cpu_count_ = 0;
    causes_.clear();
    return lines;
}

} // namespace vorna
