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

// The lines of a pane's plain text (CR LF, LF or CR ends a line; a final line end adds none).
std::vector<std::string> TextLines(std::string_view text);

// The lines of a message as a reply or forward copies them: control lines and SEEN-BY lines
// left out (a door would take them for the new message's own), a tear line "---" made "-+-"
// and an origin line " * Origin:" made " + Origin:", as FidoNet editors do.
std::vector<std::string> CopiedLines(const std::vector<std::string>& lines);

// Tells the user, before a message is written, which of its characters the BBS's code page
// cannot hold (UTF-8, each once); nothing when there are none.
void WarnUnwritable(AppContext& ctx, const std::string& unwritable);

// Reply body: unquoted lines wrapped at 70 after `initials` + ">", quoted lines re-quoted.
// Each output line is followed by CR LF.
std::string QuoteAnsweredText(const std::vector<std::string>& lines, std::string_view initials);
// Forward body: quoted lines re-quoted, others cut into pieces of 80.
std::string CopyForwardedText(const std::vector<std::string>& lines);

// The non-empty lines of `Data/<name>.sig`, each followed by CR LF; empty for "<none>".
// False when a named signature cannot be read.
bool AppendSignature(const ProgramFolder& folder, const std::string& name, std::string& out);

// "&OK". Returns true when the dialog is to be closed; false leaves it open, after telling the
// user why nothing was written. `unload` closes the dialog at the moment the written message
// takes over the browser, before the outbox is listed.
bool ComposeOk(AppContext& ctx, ComposeForm& form, const std::function<void()>& unload = {});

// After a message was written: the dialog unloaded, the BBS's OutBox selected and listed, its
// last row shown and open for editing.
void OpenNewMessageForEditing(AppContext& ctx, const std::function<void()>& unload = {});

}  // namespace vm
