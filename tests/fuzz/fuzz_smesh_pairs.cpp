// The radio receiver page over a server's configuration: the "address"/"prev" pairs of a
// receiver's keys, the candidates' receivers, the relay walks and the pairs written back.
//
// Input: a byte of choices (bit 0: the long-range model), up to 16 candidate serial numbers
// (a count byte, then 16-bit numbers), the edited receiver's section path up to a NUL, the
// receiver's own keys as configuration text up to a NUL, then the rest as the server's
// configuration text.
//
// What holds: one record per candidate, none both selected and in use elsewhere, each selected
// one named by a stored pair; the relay check and the chain text end (the chain has at most
// one entry per record and one more); the pairs written back are the selected records with a
// serial, numbered from 0 in order, with their relays above 0, and no other "address" or "prev"
// key is left; loading them again selects the same records with the same relays.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/device_smesh_page.h"
#include "fuzz.h"
#include "srvcfg/site_config_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::reader in(data, size);
    const bool long_range = (in.u8() & 1) != 0;
    std::vector<int> candidates;
    const unsigned count = in.u8() % 17;
    for (unsigned i = 0; i < count; i++) {
        const int serial = static_cast<int>(in.u8()) | (static_cast<int>(in.u8()) << 8);
        // Candidates are the site's loggers: each serial once.
        if (std::find(candidates.begin(), candidates.end(), serial) == candidates.end())
            candidates.push_back(serial);
    }
    const std::string own_section = in.text();
    const std::string own_keys = in.text();
    const std::string config_text = in.rest();

    CSiteConfig config;
    cfg_parse_text(config.Tree(), config_text.c_str());
    CConfigTree keys;
    cfg_parse_text(keys.Tree(), own_keys.c_str());

    const auto stored = SmeshStoredPairs(keys);
    smesh_form_t form(SmeshVariant(long_range));
    form.Load(candidates, &config, own_section, keys);
    FUZZ_CHECK(form.loggers.size() == candidates.size());
    for (const smesh_logger_t &l : form.loggers) {
        FUZZ_CHECK(!(l.selected && l.in_use_elsewhere));
        if (l.selected)
            FUZZ_CHECK(std::any_of(stored.begin(), stored.end(), [&](const auto &p) { return p.first == l.serial; }));
    }
    form.SelectAllWhenNew();
    form.CheckRelays();
    for (const smesh_logger_t &l : form.loggers) {
        const QString chain = CDialogConfigDeviceZT516LR::FormatRelayChain(form, l);
        FUZZ_CHECK(chain.count(QLatin1Char('<')) <= static_cast<qsizetype>(form.loggers.size()) + 2);
    }

    form.interval = QStringLiteral("600");
    if (!form.ApplyInterval(keys) || !form.ApplyLoggers(keys))
        return 0;
    std::vector<std::pair<int, int>> want;
    for (const smesh_logger_t &l : form.loggers)
        if (l.selected)
            want.emplace_back(l.serial, l.relay > 0 ? l.relay : 0);
    // The written keys, by number.
    size_t written = 0;
    cfg_iter_t it;
    cfg_root_values_begin(keys.Tree(), &it);
    while (const char *key = cfg_iter_next_key(&it)) {
        const std::string k = key;
        if (k.rfind("address", 0) == 0) {
            const size_t n = std::stoul(k.substr(7));
            FUZZ_CHECK(k == "address" + std::to_string(n) && n < want.size());
            FUZZ_CHECK(keys.GetInt("", key, 0) == want[n].first);
            written++;
        } else if (k.rfind("prev", 0) == 0) {
            const size_t n = std::stoul(k.substr(4));
            FUZZ_CHECK(k == "prev" + std::to_string(n) && n < want.size() && want[n].second > 0);
            FUZZ_CHECK(keys.GetInt("", key, 0) == want[n].second);
        }
    }
    FUZZ_CHECK(written == want.size());

    smesh_form_t again(SmeshVariant(long_range));
    again.Load(candidates, &config, own_section, keys);
    for (size_t i = 0; i < form.loggers.size(); i++) {
        const smesh_logger_t &a = form.loggers[i], &b = again.loggers[i];
        if (a.serial == 0)
            continue; // a serial of 0 is never stored
        FUZZ_CHECK(a.selected == b.selected);
        if (a.selected)
            FUZZ_CHECK((a.relay > 0 ? a.relay : 0) == b.relay);
    }
    return 0;
}
