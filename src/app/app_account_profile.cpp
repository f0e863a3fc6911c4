// The profile editor's save step: the picture copied into the covers folder under a free name, the
// name and bio stored, and the account's copies brought up to date while signed in.
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "net/account.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

bool directly_in(const fs::path& file, const fs::path& folder) {
    return file.lexically_normal().parent_path() == folder.lexically_normal();
}

std::string lower_extension(const fs::path& p) {
    std::string ext = p.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    if (ext.empty() || !is_valid_utf8(ext))
        return "png";
    return lowercase_text(ext);
}

// "profile-{secs}.{ext}", else with "-2", "-3", … so that a second save in the same second never
// overwrites the picture in use.
fs::path free_picture_name(const fs::path& covers, uint64_t secs, const std::string& ext) {
    std::error_code ec;
    fs::path target = covers / fmt::format("profile-{}.{}", secs, ext);
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = covers / fmt::format("profile-{}-{}.{}", secs, n, ext);
    return target;
}

} // namespace

bool App::save_profile_edit(const ProfileEdit& edit, gui::Ctx& ctx) {
    const fs::path covers = data_dir() / "covers";
    Profile& profile = saved.profile;
    std::optional<fs::path> picture;
    if (edit.picture && directly_in(*edit.picture, covers)) {
        picture = edit.picture;
    } else if (edit.picture) {
        std::error_code ec;
        fs::create_directories(covers, ec);
        if (ec) {
            toast(ec.message(), ctx);
            return false;
        }
        const fs::path target = free_picture_name(covers, unix_now(), lower_extension(*edit.picture));
        fs::copy_file(*edit.picture, target, fs::copy_options::none, ec);
        if (ec) {
            toast(fmt::format(fmt::runtime(std::string(tr("Couldn't copy the picture ({})"))), ec.message()), ctx);
            return false;
        }
        const std::string source_name = edit.picture->filename().string();
        if (source_name.size() >= 11 && source_name.starts_with("vorna-crop-"))
            fs::remove(*edit.picture, ec);
        // Only a picture this program saved is removed: a path from an old library or a restored
        // backup may name the user's own photo anywhere.
        if (profile.picture && *profile.picture != target && directly_in(*profile.picture, covers) &&
            profile.picture->filename().string().starts_with("profile-"))
            fs::remove(*profile.picture, ec);
        picture = target;
    }
    const bool picture_changed = picture != profile.picture;
    profile.name = std::string(trim_white_space(edit.name));
    const std::string bio(trim_white_space(edit.bio));
    const bool bio_changed = bio != profile.bio;
    profile.bio = bio;
    profile.picture = picture;
    const bool signed_in = load_account_session().has_value();
    if (picture_changed && signed_in)
        start_job("avatar sync", [picture]() { sync_avatar_thread(picture); });
    if (bio_changed && signed_in)
        start_job("bio sync", [bio]() { sync_bio_thread(bio); });
    if (profile.created == 0)
        profile.created = unix_now();
    return true;
}

} // namespace vorna
