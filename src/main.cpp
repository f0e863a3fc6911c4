// The program start: the start-up of src/app/start/ given what sits above it, the App and the
// uninstall options window.
#include <memory>

#include "app/app.h"
#include "app/start/startup.h"
#include "ui/uninstall_window.h"

namespace {

// The runner's creator: builds the App on the UI thread.
std::unique_ptr<vorna::gui::AppHooks> create_app(vorna::gui::Ctx& ctx, vorna::gui::KvStore* storage) {
    vorna::AppOptions options;
    options.build_radio = vorna::program_radio; // tests leave it empty: no radio without a fake
    return std::make_unique<vorna::App>(ctx, storage, std::move(options));
}

} // namespace

int main(int argc, char** argv) {
    vorna::ProgramParts parts;
    parts.create_app = create_app;
    parts.wait_for_library_writes = vorna::wait_for_library_writes;
    parts.run_uninstall_options = vorna::run_uninstall_options;
    return vorna::vorna_main(argc, argv, parts);
}
