/*
 * Builds a problem or crash report as JSON, blanks names and e-mail addresses in its free text,
 * and posts it to the report server. send_report builds the document on the caller's thread; a
 * detached thread then runs post_report and passes its result down the channel. The scrub works in
 * stages, each on the output of the one before: user folders, home paths, the login name, then
 * e-mail words.
 */
#include "services/report.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/paths.h"
#include "base/problems.h"
#include "base/unicode.h"
#include "base/version.h"
#include "net/net.h"
#include "services/crash.h"
#include "services/json_walk.h"

#ifndef VORNA_REPORT_SERVER
// A build may define its own address; report_server_base checks its scheme and host before it is
// used.
#define VORNA_REPORT_SERVER "https://reports.vorna.app"
#endif

namespace vorna {

namespace {

// 10 MiB, the most that is read of a refused report's reply.
constexpr size_t reply_limit = 10u << 20;
constexpr const char* fallback_failure = "The report couldn't be sent right now. Please try again later.";

bool loopback_http(std::string_view base) {
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (base.starts_with(host)) {
            // After the host only a port, a path or nothing may follow, or a longer host name that
            // merely begins with "localhost" would match too.
            const std::string_view rest = base.substr(host.size());
            if (rest.empty() || rest.front() == ':' || rest.front() == '/')
                return true;
        }
    }
    return false;
}

// Where a user name in a path stops. A space isn't among these, so a name of two words goes as a
// whole; '<' is, so a "<user>" already in place isn't blanked again.
bool name_end(char c) {
    return c == '\\' || c == '/' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\r' || c == '\n';
}

// User names after "\users\" and "/users/" (any letter case), also at the text's first byte.
std::string scrub_user_folders(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A marker is seven bytes: a separator, "users" and the same separator again. The length
        // test comes first and keeps text[i + 6] in range.
        bool marker = i + 7 <= text.size() && (text[i] == '\\' || text[i] == '/') && text[i + 6] == text[i];
        if (marker) {
            static constexpr std::string_view word = "users";
            for (size_t k = 0; k < word.size() && marker; ++k) {
                char c = text[i + 1 + k];
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                marker = c == word[k];
            }
        }
        if (!marker) {
            out += text[i++];
            continue;
        }
        out.append(text.substr(i, 7));
        i += 7;
        const size_t start = i;
        while (i < text.size() && !name_end(text[i]))
            ++i;
        // The separator after the name is left for the next round: "/Users/abc/x" becomes
        // "/Users/<user>/x". An empty name gets no placeholder.
        if (i > start)
            out += "<user>";
    }
    return out;
}

// USER wins when it is set and not empty, then the password entry of the effective user. When
// neither gives a name, scrub_login leaves the text as it is.
std::string login_name() {
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return {};
}

// Bytes from 0x80 up belong to UTF-8 characters beyond ASCII and count as letters, so a login
// directly followed by "é" isn't a whole word.
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The login name wherever it stands as a whole word.
std::string scrub_login(std::string_view text, std::string_view login) {
    if (login.empty())
        return std::string(text);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = text.find(login, i);
        if (at == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const size_t end = at + login.size();
        // With the login "max", "max:" is replaced and "maximum" keeps its letters. Either end of
        // the text counts as a word boundary.
        const bool whole =
            (at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end]));
        out.append(text.substr(i, at - i));
        out += whole ? std::string("<user>") : std::string(login);
        i = end;
    }
    return out;
}

std::string trim_report_space(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        size_t pos = begin;
        if (!is_white_space(next_char(text, pos)))
            break;
        begin = pos;
    }
    // From the back: find the last character that is not white space.
    size_t last_end = begin;
    // The scan runs forward and moves last_end past each character that isn't white space, so
    // inner spaces stay. In a text of white space only it never moves, and the result is empty.
    for (size_t pos = begin; pos < end;) {
        const char32_t c = next_char(text, pos);
        if (!is_white_space(c))
            last_end = pos;
    }
    return std::string(text.substr(begin, last_end - begin));
}

std::string scrub_with_login(std::string_view text, std::string_view login) {
    std::string stage1 = scrub_login(blank_home_paths(scrub_user_folders(text)), login);
    // E-mail addresses, piece by piece: each piece ends after one white-space character.
    std::string out;
    out.reserve(stage1.size());
    size_t start = 0;
    size_t pos = 0;
    while (pos < stage1.size()) {
        const char32_t c = next_char(stage1, pos);
        // The white-space character goes with the piece before it, so the joined pieces keep the
        // text's exact spacing.
        if (is_white_space(c)) {
            out += scrub_email_word(std::string_view(stage1).substr(start, pos - start));
            start = pos;
        }
    }
    if (start < stage1.size())
        out += scrub_email_word(std::string_view(stage1).substr(start));
    return out;
}

} // namespace

// Trailing slashes go because post_report appends "/report". An address that is neither https nor
// loopback http gives an empty base, and post_report then fails without sending.
std::string report_server_base() {
    std::string base = VORNA_REPORT_SERVER;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.starts_with("https://") || loopback_http(base))
        return base;
    return {};
}

std::string scrub_email_word(std::string_view piece) {
    // The word is the piece without its one trailing white-space character.
    std::string_view word = piece;
    std::string_view tail;
    for (size_t pos = 0; pos < piece.size();) {
        const size_t at = pos;
        // Only a white-space character at the very end of the piece is split off, so that it can
        // be put back after the placeholder.
        if (is_white_space(next_char(piece, pos)) && pos == piece.size()) {
            word = piece.substr(0, at);
            tail = piece.substr(at);
        }
    }
    // A word counts as an address when something stands before its first @ and a dot somewhere
    // after it, so "x@y" stays. Words that begin with "http" stay as well.
    const size_t at = word.find('@');
    if (at == std::string_view::npos || at == 0 || word.substr(at + 1).find('.') == std::string_view::npos ||
        word.starts_with("http"))
        return std::string(piece);
    return "<email>" + std::string(tail);
}

std::string scrub_report_text(std::string_view text) {
    return scrub_with_login(text, login_name());
}

std::string report_document(bool is_problem, std::string_view message, std::string_view details) {
    nlohmann::json doc = nlohmann::json::object();
    doc["details"] = scrub_report_text(details);
    doc["kind"] = is_problem ? "problem" : "crash";
    doc["message"] = scrub_report_text(trim_report_space(message));
    doc["source"] = "linux";
    doc["version"] = std::string(program_version);
    // Invalid UTF-8 is replaced instead of making dump throw, so details with damaged text can
    // still be reported.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> report_reply_error(std::string_view body) {
    // Walked, not built into a tree: the reply may be megabytes. A member named twice counts as the
    // last one, as the tree has it.
    std::optional<std::string> error;
    // Depth 1 reaches the members of the outer object. The text is copied because v.text only
    // views the parser's string, and a later "error" that isn't a string clears an earlier one.
    auto enter = [&](std::span<const JsonStep> path, const JsonValue& v) {
        if (path.size() == 1 && path[0].is("error"))
            error = v.is(JsonValue::Kind::String) ? std::optional<std::string>(v.text) : std::nullopt;
    };
    if (!walk_json(body, 1, enter))
        return std::nullopt;
    return error;
}

ReportResult post_report(const std::string& document, const std::string& base) {
    try {
        if (base.empty())
            return fail(fallback_failure);
        Request request;
        request.method = "POST";
        request.url = base + "/report";
        request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        request.body = document;
        // A refusal has to arrive here as a reply, since its body may hold the server's own words.
        request.fail_on_status = false;
        auto reply = api_agent().send(request);
        if (!reply)
            return fail(net_error_text(reply.error()));
        if (reply->status() >= 200 && reply->status() <= 299)
            return {};
        auto body = reply->read_all(reply_limit);
        if (body)
            if (auto error = report_reply_error(*body))
                return fail(std::move(*error));
        return fail(fallback_failure);
    } catch (const std::exception&) {
        // This runs on a detached thread, where an escaping exception would end the program.
        return fail(fallback_failure);
    }
}

Receiver<ReportResult> send_report(bool is_problem, std::string_view message, std::string_view details) {
    auto [sender, receiver] = make_channel<ReportResult>();
    // Built before the thread starts, because message and details are views that may not outlive
    // this call.
    std::string document = report_document(is_problem, message, details);
    try {
        spawn_thread("problem report", [sender = std::move(sender), document = std::move(document)]() {
            (void)sender.send(post_report(document));
        }).detach();
    } catch (const std::system_error&) {
        // The dropped sender ends the channel; the App shows the failure toast.
    }
    return std::move(receiver);
}

} // namespace vorna
