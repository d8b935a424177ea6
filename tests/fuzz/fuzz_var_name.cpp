// Variable names as servers send them: the split of a full name into site and variable, the
// display names through the alias map, and the origin prefixes of a record's short name.
//
// Input: one name (any bytes). The split gives back the name; the alias map answers the same
// text twice and keeps everything up to the last '/'; no name reads outside its text.
#include <cstdint>
#include <string>

#include "client/site_tables.h"
#include "site/var_link.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 512) return 0;
    const std::string name(reinterpret_cast<const char *>(data), size);
    const std::string text = name.c_str(); // what a C string of it holds

    CVarLink link;
    link.SetName(nullptr, text.c_str());
    if (text.find('/') != std::string::npos)
        FUZZ_CHECK(link.GetSiteName() + "/" + link.GetVarName() == text);
    else
        FUZZ_CHECK(link.GetSiteName().empty() && link.GetVarName() == text);
    FUZZ_CHECK(link.GetSite() == nullptr && !link.IsAvailable());

    const std::string shown = ResolveVariableAlias(text);
    FUZZ_CHECK(ResolveVariableAlias(text) == shown);
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) FUZZ_CHECK(shown.compare(0, slash + 1, text, 0, slash + 1) == 0);

    std::string out;
    GetFullVarDisplayName(text.c_str(), out, true, false);
    FUZZ_CHECK(out == shown);

    vqxc::var_group group;
    group.name = text.substr(0, text.size() / 2);
    vqxc::var_entry var;
    var.name = text;
    var.group = &group;
    for (uint8_t kind = 0; kind < 6; ++kind) {
        var.status = kind;
        std::string local, short_name;
        GetVarRecordLocalName(&var, local, nullptr);
        GetVarRecordShortName(&var, short_name, nullptr);
        // Each only removes from the front of the display name.
        FUZZ_CHECK(shown.size() >= local.size() &&
                   shown.compare(shown.size() - local.size(), local.size(), local) == 0);
        FUZZ_CHECK(local.size() >= short_name.size());
    }
    return 0;
}
