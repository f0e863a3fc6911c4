#pragma once
// Problem reports: a small JSON document sent to the project's report server, with user names in
// paths and e-mail addresses blanked before anything leaves the machine.
#include <optional>
#include <string>
#include <string_view>

#include "base/channel.h"
#include "base/result.h"

namespace vorna {

// The report server's base address (a build setting; https, or http to a loopback address).
std::string report_server_base();

// The privacy scrub: user names after "/users/" or "\users\" markers and under the home folder, the
// login name as a whole word, and words that look like e-mail addresses.
std::string scrub_report_text(std::string_view text);
std::string scrub_email_word(std::string_view piece);

// The document's bytes (keys sorted, two-space indent).
std::string report_document(bool is_problem, std::string_view message, std::string_view details);

// The server's own words in a refused report's reply ({"error": "..."}), when it gave any.
std::optional<std::string> report_reply_error(std::string_view body);

// Sends one report on a thread of its own; exactly one result arrives (the failure text as it came).
using ReportResult = Result<void>;
Receiver<ReportResult> send_report(bool is_problem, std::string_view message, std::string_view details);
// The sending body; `base` is the server's address.
ReportResult post_report(const std::string& document, const std::string& base = report_server_base());

} // namespace vorna
