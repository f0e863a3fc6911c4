/*
 * Turns the main window's placement into JSON text and saves it when it has changed, copying the
 * shared current state under one lock and releasing that before it compares and writes under the
 * other.
 */
#include "library/winstate.h"

#include <cmath>

#include "base/fileops.h"
#include "library/notation.h"

namespace vorna {

namespace {

// JSON has no spelling for NaN or infinity.
void number(std::string& out, float v) {
    if (!std::isfinite(v))
        out.append("null");
    else
        append_f32(out, v);
}

// Exact comparison with no tolerance, so a move by a fraction of a unit counts as a change.
bool same(const WinState& a, const WinState& b) {
    return a.maximized == b.maximized && a.pos[0] == b.pos[0] && a.pos[1] == b.pos[1] &&
           a.size[0] == b.size[0] && a.size[1] == b.size[1] && a.scale == b.scale;
}

} // namespace

std::string win_state_json(const WinState& s) {
    std::string out = "{\"pos\":[";
    number(out, s.pos[0]);
    out.push_back(',');
    number(out, s.pos[1]);
    out.append("],\"size\":[");
    number(out, s.size[0]);
    out.push_back(',');
    number(out, s.size[1]);
    out.append("],\"maximized\":");
    out.append(s.maximized.value_or(false) ? "true" : "false");
    out.append(",\"scale\":");
    number(out, s.scale);
    out.push_back('}');
    return out;
}

bool save_window_state(const std::filesystem::path& data_folder) {
    WinState now;
    {
        std::lock_guard lock(current_win_state_mutex);
        now = current_win_state;
    }
    std::lock_guard lock(written_win_state_mutex);
    // Tests whether the optional holds a value, not the value itself: a window reported as not
    // maximized is still saved.
    if (!now.maximized || same(now, written_win_state))
        return false;
    // Written whole: a FIFO or a folder in its place never blocks or half-writes the save.
    (void)write_file_atomic(data_folder / "window.json", win_state_json(now));
    written_win_state = now;
    return true;
}

} // namespace vorna
