/*
 * Turns binding keys into register numbers and back, and finds room for new bindings.
 * SrvCfgMbsUsedRegisters builds the occupancy table from the configuration and
 * SrvCfgMbsFindRegister searches it; the table is not updated by the search, so a caller placing
 * several bindings marks each one itself.
 */
#include "srvcfg/mbs_map.h"

bool SrvCfgMbsNumber(const char *&p, unsigned *out)
{
    if (*p < '0' || *p > '9')
        return false;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after every digit, so v never overflows its 64 bits. "4294967295" passes, while
        // "4294967296" fails at its last digit with *out untouched.
        if (v > 0xffffffffULL)
            return false;
        ++p;
    }
    *out = static_cast<unsigned>(v);
    return true;
}

bool SrvCfgMbsParseKey(const char *key, unsigned *reg, unsigned *type)
{
    if (key == nullptr)
        return false;
    const char *p = key;
    unsigned r = 0, t = 0;
    if (!SrvCfgMbsNumber(p, &r) || *p != ':')
        return false;
    ++p;
    const char *rest = p;
    // The type is not limited here: "100:7" parses as type 7, so callers check the range
    // themselves.
    if (SrvCfgMbsNumber(p, &t) && *p == '\0') {
        *reg = r;
        *type = t;
        return true;
    }
    // The older form: one character after the colon stands for a float.
    if (rest[0] != '\0' && rest[1] == '\0') {
        *reg = r;
        *type = kMbsTypeFloat;
        return true;
    }
    return false;
}

std::string SrvCfgMbsKey(unsigned reg, unsigned type)
{
    return std::to_string(reg) + ":" + std::to_string(type);
}

unsigned SrvCfgMbsWidth(unsigned type)
{
    return type == kMbsTypeU16 || type == kMbsTypeS16 ? 1 : 2;
}

unsigned SrvCfgMbsTypeOfInfo(const std::string &info)
{
    // An empty text has no bar either and returns here, before info[0] is read.
    if (info.find('|') == std::string::npos)
        return kMbsTypeS32;
    switch (info[0]) {
    case 'T':
    case 'u': return kMbsTypeU32;
    case 'b':
    case 'w': return kMbsTypeU16;
    case 'c':
    case 'x': return kMbsTypeS16;
    case 'f': return kMbsTypeFloat;
    default: return kMbsTypeS32;
    }
}

std::vector<bool> SrvCfgMbsUsedRegisters(const cfg_node_t *tree)
{
    std::vector<bool> used(kMbsLastRegister + 1, false);
    const cfg_node_t *section = cfg_find_node(tree, nullptr, "mbs");
    cfg_iter_t it;
    if (section == nullptr || !cfg_node_values_begin(tree, section, &it))
        return used;
    while (const char *key = cfg_iter_next_key(&it)) {
        unsigned reg = 0, type = 0;
        if (!SrvCfgMbsParseKey(key, &reg, &type) || type >= kMbsTypeCount)
            continue;
        // The second test catches wrapping: register 4294967295 with a float would otherwise mark
        // register 0. A float at 65535 marks only 65535.
        for (unsigned i = 0; i < SrvCfgMbsWidth(type); ++i)
            if (reg + i <= kMbsLastRegister && reg + i >= reg)
                used[reg + i] = true;
    }
    return used;
}

bool SrvCfgMbsFindRegister(const std::vector<bool> &used, unsigned start, unsigned type,
                           unsigned *reg)
{
    const bool two = SrvCfgMbsWidth(type) == 2;
    for (unsigned from : {start, 0u}) {
        unsigned r = from;
        while (r <= kMbsLastRegister) {
            if (used[r]) {
                r += 1;
                continue;
            }
            if (!two) {
                *reg = r;
                return true;
            }
            if (r + 1 > kMbsLastRegister)
                break;
            if (!used[r + 1]) {
                *reg = r;
                return true;
            }
            // Register r + 1 is taken, so neither r nor r + 1 can begin a pair. With start 10 and
            // only 11 used, a float lands on 12.
            r += 2;
        }
    }
    return false;
}
