// What drvprobe's ZT622, ZT624 and ZT626 rows share.
#include "probe_zt62x.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "common/sys/error.h"

int probe_zt62x_lead(int count, char **words, int64_t *unit, std::string *verb, int *next,
                     std::string *error) {
    int i = 0;
    *unit = 1;
    if (i < count && std::strncmp(words[i], "unit=", 5) == 0) {
        if (!drvprobe_number(words[i] + 5, 0, 255, unit, error)) return SYS_ERROR_INVALID_PARAMETER;
        ++i;
    }
    if (i >= count) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    *verb = words[i++];
    *next = i;
    return 0;
}

bool probe_zt62x_gas(char **words, int i, vqxs_zt62x_gas_set_t *gas, std::string *error) {
    int64_t v[6];
    for (int k = 0; k < 6; ++k)
        if (!drvprobe_number(words[i + k], k < 2 ? 0 : -32768, k < 2 ? 255 : 32767, &v[k], error))
            return false;
    *gas = {uint32_t(v[0]), int16_t(v[2]), int16_t(v[3]), uint32_t(v[1]), int16_t(v[4]),
            int16_t(v[5])};
    return true;
}

bool probe_zt62x_firmware(char **words, int i, std::vector<uint8_t> *image, std::string *keys,
                          ztmod_firmware_t *firmware, std::string *error) {
    std::ifstream in(words[i], std::ios::binary);
    if (!in) {
        *error = std::string("cannot read ") + words[i];
        return false;
    }
    image->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *keys = words[i + 1];
    *firmware = {image->data(), uint32_t(image->size()), keys->c_str()};
    return true;
}
