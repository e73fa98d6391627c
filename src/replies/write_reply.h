// "&OK" of the compose dialog: writing a new message, a reply or a forward into the outbox
// (its record in `<id>.upl` and its message file), or replacing a waiting message's header;
// and the pieces of a message body: the reply header, the quoted or forwarded text and the
// signature.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fido_address.h"
#include "model/app_context.h"
#include "replies/compose.h"

namespace vm {

// The quote prefix letters: the first character and every one that follows a blank.
std::string QuoteInitials(std::string_view name);

// The values the reply header's tokens stand for.
struct ReplyHeaderFields {
    std::string to, from, subject;
    long long nowLocalSeconds = 0;
};
// "{D/T}": hh:mm:ss mm-dd-yyyy of a local moment.
std::string ReplyHeaderDateTime(long long localSeconds);
// The template expanded: each line followed by CR LF ("{}" breaks a line). Unknown tokens and
// a "{" without "}" are written as they stand.
std::string ExpandReplyHeader(std::string_view templ, const ReplyHeaderFields& fields);

// The lines of a message as a reply or forward copies them: control lines and SEEN-BY lines
// left out (a door would take them for the new message's own), a tear line "---" made "-+-"
// and an origin line " * Origin:" made " + Origin:", as FidoNet editors do.
std::vector<std::string> CopiedLines(const std::vector<std::string>& lines);

// Reply body: unquoted lines wrapped at 70 after `initials` + ">", quoted lines re-quoted.
// Each output line is followed by CR LF. Widths count characters: in `utf8` text a character
// of several bytes counts one and is never cut.
std::string QuoteAnsweredText(const std::vector<std::string>& lines, std::string_view initials,
                              bool utf8 = false);
// Forward body: quoted lines re-quoted, others cut into pieces of 80 characters.
std::string CopyForwardedText(const std::vector<std::string>& lines, bool utf8 = false);

// The non-empty lines of `Data/<name>.sig` in `codePage`, each followed by CR LF; empty for
// "<none>". The letters the page cannot hold go into `unwritable`. False when a named
// signature cannot be read.
bool AppendSignature(const ProgramFolder& folder, const std::string& name, std::string& out,
                     const char* codePage, std::string* unwritable = nullptr);

// What "&OK" wrote: nothing (the dialog stays open, the user was told why), a new message into
// the outbox, or the new header of the selected waiting message.
struct ComposeWritten {
    enum class What { Nothing, NewMessage, Header };
    What what = What::Nothing;
    std::string fileName;  // the message file written or whose record was replaced
};

// "&OK" without what follows it in the browser: the message file and its record written.
ComposeWritten WriteComposedMessage(AppContext& ctx, ComposeForm& form);

}  // namespace vm
