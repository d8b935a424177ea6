// A run of one model page on the device sheet (devmodel_sheet_t) for the model page tests: the device key set
// filled from rows, the stand-in general page giving the kind, the name, the model page and the
// connection path, then the page's steps, "Zakończ", and Cancel should the sheet stay open.
// What the run saw: the boxes shown and the sheet's result.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "devcfg/device_sheet.h"
#include "devcfg_test_support.h"
#include "ui/message_box.h"

struct devmodel_step_t {
    enum kind_t { fill, tick } what;
    unsigned control;
    const char *text; // fill: the text; tick: "1" or "0"
};

struct devmodel_run_t {
    int result = 0;
    std::vector<vqxw::message_box_script::shown> boxes;
    QString missing; // controls the script did not find
};

// The sheet with the stand-in general page registered before it is made.
struct devmodel_sheet_t {
    devtest_general_guard general;
    CDialogConfigDevice sheet;
};

using devmodel_keys_t = std::vector<std::pair<const char *, const char *>>;

inline devmodel_run_t devmodel_run(CSiteConfig &config, CDialogConfigDevice &sheet, unsigned page,
                                   const devmodel_keys_t &stored, const std::vector<devmodel_step_t> &steps,
                                   const char *name = "Nowy", const char *path = "demo:",
                                   const std::function<void(vqxw::dialog &)> &look = {})
{
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/99");
    for (const auto &[key, value] : stored)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, key, value);
    auto run = devtest_general("X", name, 0, page, path).press(vqxw::ID_WIZNEXT);
    if (look)
        run.look(look);
    for (const devmodel_step_t &s : steps) {
        if (s.what == devmodel_step_t::fill)
            run.fill(s.control, QString::fromUtf8(s.text));
        else
            run.check(s.control, *s.text == '1');
    }
    run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    vqxw::message_box_script boxes;
    devmodel_run_t seen;
    seen.result = sheet.DoModal();
    if (!script.dialogs().empty())
        seen.missing = script.dialogs()[0].missing.join(QLatin1Char(','));
    seen.boxes = boxes.boxes();
    return seen;
}
