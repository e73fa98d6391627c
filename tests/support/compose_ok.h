// "&OK" of the compose dialog as the dialog runs it: the message written, then (the dialog
// gone) shown in the browser. True when the dialog closes.
#pragma once

#include "replies/compose.h"
#include "replies/write_reply.h"
#include "session/refresh.h"

namespace vm {

inline bool ComposeOk(AppContext& ctx, ComposeForm& form) {
    const ComposeWritten written = WriteComposedMessage(ctx, form);
    if (written.what == ComposeWritten::What::Nothing) return false;
    ShowWrittenMessage(ctx, written);
    return true;
}

}  // namespace vm
