// The ZT622 controller state dialog: one row per exception, input alarm and actuator error the
// current data reports (exceptions first, then inputs, then actuators, each lowest bit first),
// image, source and description, on the report list control. A snapshot of the current data
// copied under the device lock when the dialog opens; it makes no request.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/dialog.h"

class CDeviceZT622;
class CReportCtrl;
namespace vqxw {
class image_list;
}
namespace Ui {
class CDialogZT622Cond;
}

// The images of the rows: a missing measurement or an actuator error, a safety action, an
// exceeded alarm threshold, an output held at its working range; -1 none.
enum : int {
    ZT622_COND_IMAGE_NONE = -1,
    ZT622_COND_IMAGE_MISSING = 0,
    ZT622_COND_IMAGE_SAFETY = 1,
    ZT622_COND_IMAGE_ALARM = 2,
    ZT622_COND_IMAGE_RANGE = 3,
};

struct zt622_state_words_t;

struct zt622_cond_row_t {
    int image = ZT622_COND_IMAGE_NONE;
    QString source;
    QString description;
};

// The rows of a current-data record of the ZT622 (its 1216 bytes): of the state words the record
// carries (Zt622StateWords), or of the words given, with the inputs' readings from the record.
std::vector<zt622_cond_row_t> Zt622CondRows(const uint8_t *data);
std::vector<zt622_cond_row_t> Zt622CondRows(const uint8_t *data, const zt622_state_words_t &words);

// The four images of the rows (16x16), in the order of the enum above.
const vqxw::image_list &Zt622CondImages();

class CDialogZT622Cond : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 902;
    static constexpr unsigned IDC_LIST = 2685;

    explicit CDialogZT622Cond(QWidget *parent = nullptr);
    ~CDialogZT622Cond() override;

    CDeviceZT622 *m_device = nullptr;
    CReportCtrl *List() const { return list_; }

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT622Cond> form_;
    CReportCtrl *list_ = nullptr;
};
