#pragma once
// window.json: the main window's placement, written when it changed.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vorna {

struct WinState {
    float pos[2] = {0, 0};
    float size[2] = {0, 0};
    float scale = 0;
    std::optional<bool> maximized; // empty until the window has reported it
};

// The window's latest placement, kept up to date by the App's frame logic.
inline std::mutex current_win_state_mutex; // guards current_win_state
inline WinState current_win_state;
// The placement last handed to window.json.
inline std::mutex written_win_state_mutex; // guards written_win_state
inline WinState written_win_state;

// {"pos":[x,y],"size":[w,h],"maximized":b,"scale":s}; shortest numbers, whole ones with ".0",
// numbers that are not finite as null.
std::string win_state_json(const WinState& state);

// The first step of a save: writes window.json in the folder when the placement is known and differs
// from the one last written (a NaN always differs). A failed write is ignored and still counts as
// written. True when a write was attempted.
bool save_window_state(const std::filesystem::path& data_folder);

} // namespace vorna
