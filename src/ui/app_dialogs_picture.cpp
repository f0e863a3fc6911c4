// A playlist's cover picture: the desktop's file chooser, whose answer opens the crop editor.
#include "app/app.h"
#include "ui/crop/crop_dialog.h"
#include "ui/parts/dialog_seams.h"

namespace vorna {

void App::pick_picture(size_t playlist, gui::Ctx& ctx) {
    const auto& start = ui::dialog_seams().start_picture_chooser;
    if (start)
        (void)start(*this, ui::picture_purpose(crop::PlaylistCover{playlist}), ctx);
}

} // namespace vorna
