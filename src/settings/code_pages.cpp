/*
 * Looks up and stores each BBS's code page, reading the settings file afresh on every call, so a
 * stored choice counts from the next lookup on.
 */
#include "settings/code_pages.h"

#include "formats/code_page.h"
#include "settings/ini_file.h"

namespace vm {

const char* BbsCodePage(const std::filesystem::path& iniFile, const std::string& bbsId) {
    if (bbsId.empty()) return kDefaultCodePage;
    const auto chosen = IniFile(iniFile).Find(kCodePageSection, bbsId, 20);
    // A name that is not recognised gives null and ends in the default, like a missing key.
    const char* page = chosen ? CanonicalCodePage(*chosen) : nullptr;
    return page ? page : kDefaultCodePage;
}

bool SetBbsCodePage(const std::filesystem::path& iniFile, const std::string& bbsId,
                    const char* codePage) {
    if (bbsId.empty()) return false;
    return IniFile(iniFile).Write(kCodePageSection, bbsId, codePage);
}

}  // namespace vm
