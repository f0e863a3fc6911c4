#pragma once
// The small window `vorna --uninstall-options` opens for the uninstaller: which groups of the
// user's data to delete as well, with their sizes, answered in the exit code.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "base/channel.h"
#include "gui/runtime.h"
#include "gui/ui.h"
#include "services/uninstall.h"

namespace vorna {

class UninstallWindow : public gui::AppHooks {
public:
    // `measure` runs on a thread of its own (the data folder's groups when empty).
    UninstallWindow(gui::Ctx& ctx, std::shared_ptr<UninstallChoice> choice, bool backdrop,
                    std::function<GroupSizes()> measure = {});
    void ui(gui::Ctx& ctx) override;
    std::array<float, 4> clear_color() const override;

    std::optional<GroupSizes> sizes;
    std::optional<Receiver<GroupSizes>> sizes_job;
    std::shared_ptr<UninstallChoice> choice;
    bool backdrop = false;
    bool delete_temporary = true;
    bool delete_downloads = false;
    bool delete_library = false;
};

void uninstall_options_ui(UninstallWindow& window, gui::Ui& root);
std::array<float, 4> uninstall_clear_color(const UninstallWindow& window);
// Records the answer and closes the window.
void uninstall_choose(UninstallWindow& window, gui::Ctx& ctx, bool keep_all);

// The whole mode: the window on the native runner, then the exit code (1 when it cannot start).
int run_uninstall_options();

} // namespace vorna
