// Everything an operation of the program works on: the browser model, the program folder, the
// settings, the view state of the windows, and the ports to the outside world. The shell owns
// one and passes it to every command; tests build one over a temporary folder and fakes.
#pragma once

#include "formats/code_page.h"
#include "model/browser.h"
#include "model/ports.h"
#include "settings/settings.h"
#include "store/store.h"

namespace vm {

struct AppContext {
    Browser& browser;
    ProgramFolder& folder;
    Settings& settings;
    WindowState& window;  // view mode (button 24), fonts of the panes, toolbar groups
    Prompts& prompts;
    Events& events;
    TextPane& info;       // `Info`
    TextPane& messagePane;  // `messaggio`
    const Clock& clock;
    // The current BBS's code page (a name of KnownCodePages): its packet headers, and its
    // texts that name no page of their own, are written in it.
    const char* codePage = kDefaultCodePage;
};

}  // namespace vm
