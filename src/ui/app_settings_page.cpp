// The settings page's desktop choosers: one at a time, run beside the window; the answer is acted on
// in the frame it arrives (export, import, the offline folder).
#include "app/app.h"
#include "ui/crop/crop_dialog.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "ui/pages/settings_backups.h"

namespace vorna {

bool App::start_chooser(const ChooserRequest& request, gui::Ctx& ctx) {
    if (!file_dialogs) {
        gui::RepaintHandle repaint = ctx.repaint();
        file_dialogs = std::make_unique<FileDialogs>([repaint] { repaint.request_repaint(); });
    }
    if (!file_dialogs->start(request))
        return false;
    ctx.request_repaint(); // a start that failed at once answers in the next frame
    return true;
}

void App::poll_choosers(gui::Ctx& ctx) {
    if (!file_dialogs)
        return;
    std::optional<ChooserAnswer> answer = file_dialogs->poll();
    if (!answer)
        return;
    using K = ChooserAnswer::Kind;
    if (answer->kind == K::Cancelled)
        return;
    if (answer->kind == K::Failed) {
        toast(tr_fill("Couldn't open the file chooser ({})", to_valid_utf8(answer->error)), ctx);
        return;
    }
    const std::filesystem::path& path = answer->path;
    if (answer->purpose == "export")
        pages::export_library_to(*this, path, ctx);
    else if (answer->purpose == "import")
        pages::import_library_from(*this, path, ctx);
    else if (answer->purpose == "offline") {
        // Only a folder that is there becomes the place for downloads.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            saved.settings.offline_dir = path;
        else
            toast(tr_fill("Couldn't use that folder ({})", to_valid_utf8(path.string())), ctx);
    } else if (const auto target = ui::target_of_purpose(answer->purpose)) {
        // A picture for a playlist cover or the profile: the crop editor takes it from here.
        ui::picture_chosen(*this, path, *target, ctx);
    }
}

} // namespace vorna
