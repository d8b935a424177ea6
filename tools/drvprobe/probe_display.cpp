// drvprobe's display board rows (ASC105, DWK, MML16R, ZT140, ZT145): a value, an alarm, the
// notice, and what each board adds (clear, luminance).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "display/display.h"
#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

// The records of every board; the row's driver reads the one its request names.
struct probe_display_records {
    asc105_value_t asc105{};
    dwk_value_t dwk{};
    display_value_t plain{};
    display_alarm_t alarm{};
    dwk_param_t dwk_param{};
    zt145_param_t zt145{};
    uint8_t luminance = 0;
};

enum class probe_board { asc105, dwk, mml16r, zt140, zt145 };

const char k_probe_display_usage[] =
    "  value LABEL VALUE [UNIT]          one measured value (\"LABEL=VALUEUNIT\")\n"
    "  alarm TEXT...                     (asc105, dwk) an alarm text\n"
    "  notice                            the notice that the data are out of date\n"
    "  clear                             (mml16r) clears the sign\n"
    "  luminance N                       (zt145) 1..49 for the next value\n"
    "  open words (first): variant=1 (dwk, two boards); board=inet:ADDRESS luminance=N\n"
    "                      library=FILE (zt145; run it on demo:zt145)\n";

int probe_display_parse(probe_board board, int count, char **words, drvprobe_request_t *request,
                        std::string *error) {
    auto rec = std::make_shared<probe_display_records>();
    int i = 0;
    for (; i < count && std::strchr(words[i], '=') != nullptr; i++) {
        const std::string word = words[i];
        const std::string key = word.substr(0, word.find('='));
        const std::string value = word.substr(word.find('=') + 1);
        int64_t n = 0;
        if (key == "variant" && board == probe_board::dwk && drvprobe_number(value.c_str(), 0, 1, &n, error)) {
            rec->dwk_param.variant = uint32_t(n);
        } else if (key == "board" && board == probe_board::zt145) {
            std::snprintf(rec->zt145.path, sizeof rec->zt145.path, "%s", value.c_str());
        } else if (key == "luminance" && board == probe_board::zt145 &&
                   drvprobe_number(value.c_str(), 0, 255, &n, error)) {
            rec->zt145.luminance = uint8_t(n);
        } else if (key == "library" && board == probe_board::zt145) {
            zt145_set_library(value.c_str());
        } else {
            if (error->empty()) *error = "unknown open word \"" + key + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    const std::string verb = i < count ? words[i++] : "";
    const int left = count - i;
    if (verb == "value" && (left == 2 || left == 3)) {
        const char *unit = left == 3 ? words[i + 2] : "";
        auto fill = [&](char *shown, char *label, size_t ls, char *value, size_t vs, char *u, size_t us) {
            std::snprintf(shown, 256, "%s", words[i]);
            std::snprintf(label, ls, "%s", words[i]);
            std::snprintf(value, vs, "%s", words[i + 1]);
            std::snprintf(u, us, "%s", unit);
        };
        dev_driver_request_t made = dev_request_make<display_value_request>(&rec->plain);
        if (board == probe_board::asc105) {
            asc105_value_t &v = rec->asc105;
            fill(v.shown, v.label, sizeof v.label, v.value, sizeof v.value, v.unit, sizeof v.unit);
            v.attributes[0] = 0xC3;
            v.attributes[1] = 0xB0;
            v.attributes[2] = 0xA4;
            made = dev_request_make<asc105_value_request>(&v);
        } else if (board == probe_board::dwk) {
            dwk_value_t &v = rec->dwk;
            fill(v.shown, v.label, sizeof v.label, v.value, sizeof v.value, v.unit, sizeof v.unit);
            v.font = 3;
            v.effect = 1;
            made = dev_request_make<dwk_value_request>(&v);
        } else {
            display_value_t &v = rec->plain;
            fill(v.shown, v.label, sizeof v.label, v.value, sizeof v.value, v.unit, sizeof v.unit);
        }
        drvprobe_request_set(request, made);
    } else if (verb == "alarm" && left >= 1 && (board == probe_board::asc105 || board == probe_board::dwk)) {
        std::string text;
        for (int k = i; k < count; k++) text += (k > i ? " " : "") + std::string(words[k]);
        std::snprintf(rec->alarm.text, sizeof rec->alarm.text, "%s", text.c_str());
        rec->alarm.id = 1;
        drvprobe_request_set(request, dev_request_make<display_alarm_request>(&rec->alarm));
    } else if (verb == "notice" && left == 0) {
        drvprobe_request_set(request, board == probe_board::zt140 || board == probe_board::zt145
                                          ? dev_request_make<zt140_notice_request>()
                                          : dev_request_make<display_notice_request>());
    } else if (verb == "clear" && left == 0 && board == probe_board::mml16r) {
        drvprobe_request_set(request, dev_request_make<display_clear_request>());
    } else if (verb == "luminance" && left == 1 && board == probe_board::zt145) {
        int64_t n = 0;
        if (!drvprobe_number(words[i], 0, 255, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->luminance = uint8_t(n);
        drvprobe_request_set(request, dev_request_make<zt145_luminance_request>(&rec->luminance));
    } else {
        *error = "unknown request or wrong words \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (board == probe_board::dwk) request->open_param = &rec->dwk_param;
    if (board == probe_board::zt145) request->open_param = &rec->zt145;
    request->records = rec;
    return 0;
}

void probe_display_print(const drvprobe_request_t *, FILE *out) { fprintf(out, "shown\n"); }

#define PROBE_DISPLAY_ROW(name_, board_, driver_)                                                  \
    int probe_##name_##_parse(int count, char **words, drvprobe_request_t *request,              \
                              std::string *error) {                                              \
        return probe_display_parse(probe_board::board_, count, words, request, error);           \
    }

PROBE_DISPLAY_ROW(asc105, asc105, dev_asc105_driver)
PROBE_DISPLAY_ROW(dwk, dwk, dev_dwk_driver)
PROBE_DISPLAY_ROW(mml16r, mml16r, dev_mml16r_driver)
PROBE_DISPLAY_ROW(zt140, zt140, dev_zt140_driver)
PROBE_DISPLAY_ROW(zt145, zt145, dev_zt145_driver)

} // namespace

extern const drvprobe_row_t drvprobe_row_asc105 = {.name = "asc105", .driver = &dev_asc105_driver,
                                                   .usage = k_probe_display_usage,
                                                   .parse = probe_asc105_parse, .prepare = nullptr,
                                                   .print = probe_display_print};
extern const drvprobe_row_t drvprobe_row_dwk = {.name = "dwk", .driver = &dev_dwk_driver,
                                                .usage = k_probe_display_usage,
                                                .parse = probe_dwk_parse, .prepare = nullptr,
                                                .print = probe_display_print};
extern const drvprobe_row_t drvprobe_row_mml16r = {.name = "mml16r", .driver = &dev_mml16r_driver,
                                                   .usage = k_probe_display_usage,
                                                   .parse = probe_mml16r_parse, .prepare = nullptr,
                                                   .print = probe_display_print};
extern const drvprobe_row_t drvprobe_row_zt140 = {.name = "zt140", .driver = &dev_zt140_driver,
                                                  .usage = k_probe_display_usage,
                                                  .parse = probe_zt140_parse, .prepare = nullptr,
                                                  .print = probe_display_print};
extern const drvprobe_row_t drvprobe_row_zt145 = {.name = "zt145", .driver = &dev_zt145_driver,
                                                  .usage = k_probe_display_usage,
                                                  .parse = probe_zt145_parse, .prepare = nullptr,
                                                  .print = probe_display_print};
