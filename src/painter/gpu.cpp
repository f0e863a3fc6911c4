/*
 * Passes log lines to one process-wide sink, throws internal failures and gives enum values their
 * fixed names. The sink is shared by all threads and is replaced and called under the same mutex.
 */
#include "painter/gpu.h"

#include <mutex>

#include "painter/log.h"

namespace vorna::painter {

namespace {
std::mutex sink_mutex; // guards sink
LogSink sink;
} // namespace

void set_log_sink(LogSink s) {
    // Waits for a running sink call to finish, so the old sink is no longer in use once it is
    // replaced.
    std::lock_guard lock(sink_mutex);
    sink = std::move(s);
}

void log(Level level, const std::string& line) {
    // Held during the call, so lines arrive one at a time. A sink must not call log or
    // set_log_sink itself, as the mutex is not recursive.
    std::lock_guard lock(sink_mutex);
    if (sink)
        sink(level, line);
}

void internal_failure(const std::string& text) {
    // Must leave by throwing, because the function is declared noreturn.
    throw InternalFailure(text);
}

const char* format_name(TextureFormat format) {
    switch (format) {
    case TextureFormat::Undefined:
        return "Undefined";
    case TextureFormat::Rgba8Unorm:
        return "Rgba8Unorm";
    case TextureFormat::Alpha8Unorm:
        return "Alpha8Unorm";
    case TextureFormat::Rgba8UnormSrgb:
        return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm:
        return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb:
        return "Bgra8UnormSrgb";
    case TextureFormat::Rgba16Float:
        return "Rgba16Float";
    case TextureFormat::Rgb10a2Unorm:
        return "Rgb10a2Unorm";
    case TextureFormat::Other:
        return "Other";
    }
    // Reached just for a value outside the enumerators. Without a default case, compilers can warn
    // when a new format has no name here.
    return "Other";
}

bool is_srgb(TextureFormat format) {
    return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

const char* device_type_name(DeviceType type) {
    switch (type) {
    case DeviceType::Other:
        return "Other";
    case DeviceType::IntegratedGpu:
        return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
        return "DiscreteGpu";
    case DeviceType::VirtualGpu:
        return "VirtualGpu";
    case DeviceType::Cpu:
        return "Cpu";
    }
    return "Other";
}

const char* status_name(SurfaceStatus status) {
    switch (status) {
    case SurfaceStatus::Success:
        return "Success";
    case SurfaceStatus::Suboptimal:
        return "Suboptimal";
    case SurfaceStatus::Timeout:
        return "Timeout";
    case SurfaceStatus::Occluded:
        return "Occluded";
    case SurfaceStatus::Outdated:
        return "Outdated";
    case SurfaceStatus::Lost:
        return "Lost";
    case SurfaceStatus::Validation:
        return "Validation";
    }
    // Unlike the other name functions, an unknown value falls back to the validation failure.
    return "Validation";
}

} // namespace vorna::painter
