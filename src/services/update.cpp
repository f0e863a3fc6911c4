/*
 * Looks up the latest release, decides whether it is newer than the running program, and
 * downloads, checks and saves its installer. start_update_check launches a job around
 * check_release, which hands the reply to parse_release_reply; the ReleaseInfo that comes out is
 * what download_update works from. Both jobs send one UpdateMessage down a channel and then ask
 * for a repaint, so the interface can pick it up. The installer stays in memory until its checks
 * have passed, and only then does save_installer write it to disk.
 */
#include "services/update.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/fileops.h"
#include "base/hex.h"
#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "base/version.h"
#include "net/net.h"
#include "services/json_walk.h"

#ifndef VORNA_RELEASE_REPO
#define VORNA_RELEASE_REPO "vorna-player/vorna"
#endif
#ifndef VORNA_UPDATE_PUBLIC_KEY
// Hex text, which a build may replace; update_public_key turns it into bytes.
#define VORNA_UPDATE_PUBLIC_KEY "c12da893424a62a7440486a0c897d1a3d599b84cabde8674ee71b6a3cb373051"
#endif

namespace vorna {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view installer_prefix = "VornaSetup-";
constexpr std::string_view installer_suffix = ".run";
constexpr std::string_view fallback_installer = "VornaSetup.run";
// The release notes carry the signature in an HTML comment: this marker, the base64 text, then
// "-->".
constexpr std::string_view signature_marker = "<!-- vorna-signature ed25519:";
constexpr size_t chunk_size = 256 * 1024;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Takes plain digits only: an empty text, a sign, a space or a number beyond 64 bits gives
// nothing.
std::optional<uint64_t> parse_digits(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    uint64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so n * 10 + d can't wrap. With n = 1844674407370955161 a digit
        // 5 still fits, exactly UINT64_MAX, while a 6 is refused.
        if (n > (UINT64_MAX - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

bool is_installer_name(std::string_view name) {
    return name.size() >= installer_prefix.size() + installer_suffix.size() &&
           name.starts_with(installer_prefix) && name.ends_with(installer_suffix);
}

// Only the first marker in the notes is looked at. If its text doesn't decode to the 64 bytes of
// an Ed25519 signature, the release counts as unsigned.
std::optional<std::array<uint8_t, 64>> find_signature(std::string_view notes) {
    const size_t at = notes.find(signature_marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = notes.substr(at + signature_marker.size());
    const size_t end = rest.find("-->");
    // Without a closing "-->" everything up to the end of the notes is tried as base64.
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    const auto bytes = base64_decode(trim(rest));
    if (!bytes || bytes->size() != 64)
        return std::nullopt;
    std::array<uint8_t, 64> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

// Two digits make one byte, the high half first. The loop stops after 32 bytes or when no full
// pair is left, so further digits are ignored.
std::array<uint8_t, 32> key_from_hex(std::string_view hex) {
    std::array<uint8_t, 32> key{};
    auto value = [](char c) { return std::max(hex_value(c), 0); }; // a stray character counts 0
    for (size_t i = 0; i < key.size() && 2 * i + 1 < hex.size(); ++i)
        key[i] = static_cast<uint8_t>(value(hex[2 * i]) << 4 | value(hex[2 * i + 1]));
    return key;
}

// Gives lower-case hex, which is why the caller lowers the release's digest before comparing.
// Nothing comes back when OpenSSL fails, and the caller treats that as a mismatch.
std::optional<std::string> sha256_hex(std::span<const uint8_t> data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::string out;
    for (unsigned i = 0; i < size; ++i)
        out += fmt::format("{:02x}", digest[i]);
    return out;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A content-length of visible ASCII digits, a leading "+" allowed.
std::optional<uint64_t> announced_length(const std::optional<std::string>& header) {
    if (!header)
        return std::nullopt;
    std::string_view v = *header;
    if (v.starts_with('+'))
        v.remove_prefix(1);
    // Anything but digits gives nothing, and the download then goes by the size in the release.
    return parse_digits(v);
}

// A failed download travels inside UpdateDownloaded as its error, so the receiver gets the same
// message type either way.
UpdateMessage downloaded_error(std::string_view text) {
    return UpdateDownloaded{fail(std::string(text))};
}

// Every entry of the folder goes; links are removed, never followed.
void empty_folder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry that can't be removed doesn't end the loop.
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

// Writes to a temporary file in the same folder and renames it at the end, so the final name never
// stands for a half-written installer. Each failure after the temporary file exists removes it
// again.
Result<fs::path> save_installer(const fs::path& folder, std::string_view name,
                                std::span<const uint8_t> data) {
    if (auto made = ensure_private_folder(folder); !made)
        return fail(update_save_error_text(made.error()));
    // Earlier installers and leftovers of an interrupted save go first, so the folder holds one
    // installer at most.
    empty_folder(folder);
    const fs::path target = folder / std::string(name);
    // mkostemp replaces the six X characters in this very string, so temp afterwards holds the
    // real name for unlink and rename.
    std::string temp = (folder / ".incoming-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(update_save_error_text(std::strerror(errno)));
    // The error number comes in as an argument, read before close and unlink can change errno.
    auto failed = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(update_save_error_text(std::strerror(error)));
    };
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        // A signal that interrupts the write before any byte went out is no failure; the same
        // bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as EIO, or the loop could go on forever.
        if (n <= 0)
            return failed(n < 0 ? errno : EIO);
        written += static_cast<size_t>(n);
    }
    // Mode 0700 lets the owner run the file. The sync comes before the rename, so after a crash
    // the final name can't lead to contents that never reached the disk.
    if (::fchmod(fd, 0700) != 0 || ::fsync(fd) != 0)
        return failed(errno);
    // The helper above isn't used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(update_save_error_text(std::strerror(error)));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(update_save_error_text(std::strerror(error)));
    }
    // Syncing the file doesn't cover its new name, which is an entry of the folder.
    sync_folder(folder);
    return target;
}

} // namespace

std::string release_repository() {
    return VORNA_RELEASE_REPO;
}
std::string release_api_url() {
    return fmt::format("https://api.github.com/repos/{}/releases/latest", release_repository());
}
std::string release_page_url() {
    return fmt::format("https://github.com/{}/releases/latest", release_repository());
}
std::string release_download_prefix() {
    return fmt::format("https://github.com/{}/releases/download/", release_repository());
}
std::array<uint8_t, 32> update_public_key() {
    return key_from_hex(VORNA_UPDATE_PUBLIC_KEY);
}

// Reads up to three numbers: "v1.4.0-beta" gives 1, 4, 0 and "1.4" the same, since missing parts
// stay 0. What follows "-" or "+" is dropped, so a pre-release equals its final version. A fourth
// part is ignored, while an empty part, as in "1..2", refuses the whole text.
std::optional<Version> parse_version(std::string_view text) {
    text = trim(text);
    while (text.starts_with('v'))
        text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));
    Version out{0, 0, 0};
    size_t part = 0;
    while (part < 3) {
        const size_t dot = text.find('.');
        // Without a dot, substr up to npos takes all that is left, and the loop ends after this
        // part.
        const auto n = parse_digits(text.substr(0, dot));
        if (!n)
            return std::nullopt;
        out[part++] = *n;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

// Collects the release's own members at depth 1 and those of its assets at depth 3, as in assets,
// 0, name. An asset is filled while its object is open and judged when it closes, because its
// members may come in any order. A reply without a fitting installer counts as up to date, not as
// a failure.
ReleaseReply parse_release_reply(std::string_view text) {
    // Walked, not built into a tree: the reply may be megabytes of anything around the few values
    // needed. A member named twice counts as the last one, as the tree has it.
    struct Asset {
        std::optional<std::string> name, url, digest;
        uint64_t size = 0;
    };
    using Kind = JsonValue::Kind;
    // The text is copied out because the view points into the parser's string. A value of another
    // type clears what an earlier member of the same name gave.
    auto text_of = [](const JsonValue& v) {
        return v.is(Kind::String) ? std::optional<std::string>(v.text) : std::nullopt;
    };
    std::optional<std::string> tag, body, page;
    bool assets = false; // the reply has a list of assets
    std::optional<Asset> chosen;
    Asset asset;
    auto in_assets = [](std::span<const JsonStep> path) {
        return path.size() >= 2 && path[0].is("assets") && path[1].element;
    };
    auto enter = [&](std::span<const JsonStep> path, const JsonValue& v) {
        if (path.size() == 1) {
            if (path[0].is("tag_name"))
                tag = text_of(v);
            else if (path[0].is("body"))
                body = text_of(v);
            else if (path[0].is("html_url"))
                page = text_of(v);
            else if (path[0].is("assets")) {
                // A second "assets" member replaces the first, so an installer chosen from the
                // first is forgotten.
                assets = v.is(Kind::Array);
                chosen.reset();
            }
        } else if (path.size() == 2 && in_assets(path) && v.is(Kind::Object)) {
            // Each object starts blank, or it would inherit members from the one before; leave may
            // also have moved the old contents away.
            asset = Asset{};
        } else if (path.size() == 3 && in_assets(path)) {
            if (path[2].is("name"))
                asset.name = text_of(v);
            else if (path[2].is("browser_download_url"))
                asset.url = text_of(v);
            else if (path[2].is("digest"))
                asset.digest = text_of(v);
            else if (path[2].is("size"))
                asset.size = v.is(Kind::Unsigned) ? v.number : 0;
        }
    };
    auto leave = [&](std::span<const JsonStep> path, Kind kind) {
        // The first installer in the list is the one.
        if (path.size() == 2 && in_assets(path) && kind == Kind::Object && !chosen && asset.name &&
            is_installer_name(*asset.name))
            chosen = std::move(asset);
    };
    if (!walk_json(text, 3, enter, leave))
        return UpdateCheckFailed{"GitHub's answer didn't make sense"};
    ReleaseInfo info;
    // Without a tag the version stays empty. parse_version refuses that, so check_release reports
    // no update.
    if (tag) {
        std::string_view v = *tag;
        while (v.starts_with('v'))
            v.remove_prefix(1);
        info.version = std::string(v);
    }
    if (!assets || !chosen)
        return UpdateUpToDate{};
    const std::string notes = body.value_or(std::string());
    info.page_url = page.value_or(release_page_url());
    info.installer_url = chosen->url.value_or(std::string());
    info.installer_name = chosen->name.value_or(std::string());
    info.digest = std::move(chosen->digest);
    info.size = chosen->size;
    // A missing signature doesn't hide the release: the update is still found, and
    // download_checked is what refuses to install it.
    info.signature = find_signature(notes);
    return info;
}

// Runs the whole check and puts each outcome into the returned message, exceptions included, so
// the job has something to send in those cases.
UpdateMessage check_release() {
    try {
        std::string text;
        // When the variable names a file, its contents stand in for the network reply and take the
        // same path through the parser and the version comparison.
        if (const char* file = std::getenv("VORNA_DEBUG_RELEASE"); file && *file) {
            auto read = read_data_file(file, release_reply_limit);
            if (!read)
                return UpdateCheckFailed{read_failure_reason(read.error())};
            // Checked before parsing, so wrong encoding gets a message of its own instead of the
            // one for a senseless answer.
            if (!is_valid_utf8(*read))
                return UpdateCheckFailed{std::strerror(EILSEQ)};
            text = std::move(*read);
        } else {
            Request request;
            request.url = release_api_url();
            request.headers = {{"Accept", "application/vnd.github+json"}};
            auto reply = api_agent().send(request);
            if (!reply)
                return UpdateCheckFailed{net_error_text(reply.error())};
            auto body = reply->read_all(release_reply_limit);
            if (!body)
                return UpdateCheckFailed{
                    fmt::format("Couldn't read GitHub's answer ({})", net_error_text(body.error()))};
            if (!is_valid_utf8(*body))
                return UpdateCheckFailed{"Couldn't read GitHub's answer (it isn't UTF-8 text)"};
            text = std::move(*body);
        }
        ReleaseReply reply = parse_release_reply(text);
        if (auto* failed = std::get_if<UpdateCheckFailed>(&reply))
            return *failed;
        auto* info = std::get_if<ReleaseInfo>(&reply);
        if (!info)
            return UpdateUpToDate{};
        const auto found = parse_version(info->version);
        const auto running = parse_version(program_version);
        // An equal or older release, or a version on either side that can't be read, counts as up
        // to date.
        if (found && running && *found > *running)
            return UpdateFound{std::move(*info)};
        return UpdateUpToDate{};
    } catch (const std::exception& e) {
        return UpdateCheckFailed{e.what()};
    }
}

void check_for_update(Sender<UpdateMessage> sender, gui::RepaintHandle repaint) {
    (void)sender.send(check_release());
    // Asked for after the send, so the frame it brings can find the message waiting.
    repaint.request_repaint();
}

// Does nothing when begin_update_check hands out no sender.
void start_update_check(UpdateSlot& slot, gui::RepaintHandle repaint, const UpdateJobLauncher& launch) {
    auto sender = begin_update_check(slot);
    if (!sender)
        return;
    // Mutable because the sender is moved out when the body runs, so it can run only once.
    auto body = [sender = std::move(*sender), repaint]() mutable {
        check_for_update(std::move(sender), repaint);
    };
    // If the job can't start, no result will come through the channel, so the receiver is dropped
    // and the failure goes straight into the slot.
    if (!launch("update check", std::move(body))) {
        slot.rx.reset();
        slot.state = update::Failed{std::string(tr("Couldn't start the update check."))};
    }
}

// /proc/self/exe is a link to the running program's file. Nothing comes back when it can't be
// read.
std::optional<fs::path> running_program() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty())
        return std::nullopt;
    return p;
}

// An installed copy is told by the file "unins000" beside the program. An unknown program path or
// a failed lookup counts as not installed.
bool installed_copy(const std::optional<fs::path>& program) {
    if (!program || !program->has_parent_path())
        return false;
    std::error_code ec;
    return fs::is_regular_file(program->parent_path() / "unins000", ec);
}

// The address comes from the reply, so anything that isn't https gives way to the release page
// built from the repository name.
std::string safe_release_page(const ReleaseInfo& release) {
    return release.page_url.starts_with("https://") ? release.page_url : release_page_url();
}

std::string update_save_error_text(std::string_view error) {
    return fmt::format("Couldn't save the update ({})", error);
}

// Keeps ASCII letters, digits, dots, dashes and underscores. Without slashes the name can't lead
// out of the folder it is saved in: "../x.run" shrinks to "..x.run", and its leading dot then
// brings the fallback name.
std::string installer_file_name(std::string_view asset_name) {
    std::string name;
    for (const char c : asset_name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_')
            name += c;
    if (!name.ends_with(installer_suffix) || name.starts_with('.'))
        return std::string(fallback_installer);
    return name;
}

// Any OpenSSL failure, a refused key or a lack of memory included, gives false, the same as a
// wrong signature.
bool verify_installer_signature(std::span<const uint8_t> data, const std::array<uint8_t, 64>& signature,
                                const std::array<uint8_t, 32>& public_key) {
    EVP_PKEY* key =
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size());
    if (!key)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest argument is null because Ed25519 does its own hashing, and the data goes in as
    // one piece because OpenSSL offers no piecewise verification for it.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, signature.data(), signature.size(), data.data(), data.size()) == 1;
    // Freeing a null context is allowed, so a failed allocation needs no branch of its own.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

namespace {

// The checks that need only the release's own data come before the request, those that need the
// bytes after it. The bytes that are verified are the same ones in memory that are then saved, not
// read back from a file.
UpdateMessage download_checked(const ReleaseInfo& release,
                               const std::shared_ptr<std::atomic<float>>& progress,
                               const gui::RepaintHandle& repaint, const DownloadChecks& checks) {
    if (!release.signature)
        return downloaded_error(tr("This release isn't signed, so Vorna won't install it by itself."));
    if (!release.installer_url.starts_with(checks.prefix))
        return downloaded_error(tr("The installer isn't on Vorna's release page, so Vorna won't run it."));
    if (release.size > installer_limit)
        return downloaded_error("Download interrupted (the installer is larger than 512 MiB)");
    Request request;
    request.url = release.installer_url;
    auto reply = download_agent().send(request);
    if (!reply)
        return downloaded_error(net_error_text(reply.error()));
    const auto announced = announced_length(reply->header("content-length"));
    if (announced && *announced > installer_limit)
        return downloaded_error("Download interrupted (the installer is larger than 512 MiB)");
    // The length in the reply's header wins over the release's size here, but only for the
    // reservation and the progress; the completeness checks go by the release.
    const uint64_t expected = announced ? *announced : release.size;
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(std::min<uint64_t>(expected, installer_limit)));
    std::vector<char> chunk(chunk_size);
    for (;;) {
        auto got = reply->read(chunk);
        if (!got)
            return downloaded_error(fmt::format("Download interrupted ({})", net_error_text(got.error())));
        // A read of 0 bytes is the end of the body.
        if (*got == 0)
            break;
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(*got));
        // Reading stops as soon as the body outgrows what the release announced.
        if (release.size != 0 && data.size() > release.size)
            return downloaded_error(tr("The download was incomplete. Try again."));
        // Needed for a release whose size is 0, meaning unknown, where the check above is skipped.
        if (data.size() > installer_limit)
            return downloaded_error("Download interrupted (the installer is larger than 512 MiB)");
        // With no length known, the first chunk already shows as full progress. Otherwise 25 of
        // 100 bytes store 0.25, and min holds a body longer than announced at 1.
        const double whole = expected == 0 ? 1.0 : static_cast<double>(expected);
        progress->store(static_cast<float>(std::min(1.0, static_cast<double>(data.size()) / whole)));
        repaint.request_repaint();
    }
    // Too many bytes have already ended the loop, so this catches a body that stopped short.
    if (release.size != 0 && data.size() != release.size)
        return downloaded_error(tr("The download was incomplete. Try again."));
    // The digest is checked only when the release gives one, while the signature below is always
    // required.
    if (release.digest) {
        std::string want = *release.digest;
        // The digest may come with its algorithm in front; the seven characters of "sha256:" go.
        // Another algorithm's name would stay in the text and fail the comparison.
        if (want.starts_with("sha256:"))
            want.erase(0, 7);
        const auto sum = sha256_hex(data);
        if (!sum || *sum != lower_ascii(want))
            return downloaded_error(tr("The download doesn't match the release. It was not installed."));
    }
    if (!verify_installer_signature(data, *release.signature, checks.public_key))
        return downloaded_error(tr("The installer's signature isn't valid. It was not installed."));
    auto saved = save_installer(checks.folder, installer_file_name(release.installer_name), data);
    if (!saved)
        return downloaded_error(saved.error());
    return UpdateDownloaded{std::move(*saved)};
}

} // namespace

// Sends one message whether the download succeeds, is refused or throws.
void download_update(const ReleaseInfo& release, std::shared_ptr<std::atomic<float>> progress,
                     Sender<UpdateMessage> sender, gui::RepaintHandle repaint, const DownloadChecks& checks) {
    UpdateMessage message;
    try {
        // The whole installer is held in memory, so running out is a real case. Its handler comes
        // first because bad_alloc is a std::exception and the general one would take it.
        message = download_checked(release, progress, repaint, checks);
    } catch (const std::bad_alloc&) {
        message = downloaded_error("Download interrupted (not enough memory)");
    } catch (const std::exception& e) {
        message = downloaded_error(fmt::format("Download interrupted ({})", e.what()));
    }
    (void)sender.send(std::move(message));
    repaint.request_repaint();
}

} // namespace vorna
