#pragma once
// What the tests that open every dialog share: the song and the release they show, the crop dialog
// opened on a picture already loaded, and closing every dialog the App can have open.
#include <memory>
#include <string>
#include <utility>

#include "app/app.h"
#include "ui/crop/crop_dialog.h"

namespace vorna::test {

inline Track dialog_song(int i) {
    Track t;
    t.id = "dz:" + std::to_string(3000 + i);
    t.title = "Night Drive " + std::to_string(i);
    t.duration = 212;
    t.artist = ArtistRef{"77", "Luma Reyes", {}};
    return t;
}

inline ReleaseInfo dialog_release() {
    ReleaseInfo r;
    r.version = "2.4.0";
    r.page_url = "https://example.com/vorna/releases/2.4.0";
    return r;
}

inline void open_crop(App& app, CropTarget target, CropImage image, CropImage preview) {
    auto [tx, rx] = make_channel<CropPictureMessage>();
    auto made = std::make_shared<CropPicture>();
    made->image = std::make_shared<const CropImage>(std::move(image));
    made->preview = std::move(preview);
    tx.send(CropPictureMessage(std::move(made)));
    CropState state;
    state.target = target;
    state.picture_rx = std::move(rx);
    app.crop = std::move(state);
}

inline void close_dialogs(App& app, gui::Ctx& ctx) {
    app.crash_notice.reset();
    app.report_form.reset();
    app.update.state = update::Idle{};
    app.update_dialog_answered = false;
    app.pending_restore.reset();
    app.credits_song.reset();
    app.credits_state = App::CreditsLoading{};
    app.import_dialog_open = false;
    app.account_dialog.reset();
    app.profile_edit.reset();
    ui::close_crop(app, ctx);
    app.pick_artists.reset();
    app.delete_playlist_confirm.reset();
    app.new_playlist_dialog.reset();
    app.rename_playlist_form.reset();
}

} // namespace vorna::test
