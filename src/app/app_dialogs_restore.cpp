// Restoring a confirmed backup: the library as it is now goes to a before-restore backup first, and
// nothing changes when that fails.
#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/textures.h"
#include "library/backup.h"
#include "library/changes.h"
#include "library/restore.h"

namespace vorna {

void App::restore_backup(std::shared_ptr<Saved> library, gui::Ctx& ctx) {
    if (!library)
        return;
    if (auto written = write_backup(saved, BackupKind::BeforeRestore); !written) {
        toast(fmt::format("{} ({})", tr("Couldn't back up your library first, so nothing was changed"),
                          written.error()),
              ctx);
        return;
    }
    library_from_saved(saved, std::move(*library));
    liked_snapshot.reset();
    liked_ids = liked_id_set(saved.liked);
    if (page.kind == Page::Kind::Local)
        page = Page(Page::Kind::Home);
    for (auto* list : {&back, &forward})
        std::erase_if(*list, [](const Page& p) { return p.kind == Page::Kind::Local; });
    selected_rows.clear();
    selection_anchor.reset();
    rename_playlist_form.reset();
    delete_playlist_confirm.reset();
    // A crop for a playlist cover would land on whatever playlist now holds that position.
    if (crop && crop->preview_texture)
        ctx.textures().free(*crop->preview_texture);
    crop.reset();
    backups_stale = true;
    save_now = true;
    toast(std::string(tr("Backup restored")), ctx);
}

} // namespace vorna
