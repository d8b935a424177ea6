// CDialogSiteCalAdd: one calibration certificate, added or changed. The caller sets the model
// keys of the device kinds that take certificates, the sensor chosen in the list (or none),
// the certificate being changed (or none) and, when adding, the site's certificates; after
// IDOK it reads the answer (Answer) and sends it as a "calibration" record.
//
// Form calibration_add_dialog.ui (controls by id: 1865 the type, 2303 the serial, 2696 the
// issue date, 2304 the months, 1862 the description, 3247 the highlighted box). Changing a
// certificate keeps its type, serial and issue date (they name the record).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sitedlg/calibration_cert.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogSiteCalAdd;
}

class CDialogSiteCalAdd : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 811;
    static constexpr unsigned IDC_TYPE = 1865;
    static constexpr unsigned IDC_SERIAL = 2303;
    static constexpr unsigned IDC_DATE = 2696;
    static constexpr unsigned IDC_MONTHS = 2304;
    static constexpr unsigned IDC_DESCRIPTION = 1862;
    static constexpr unsigned IDC_HIGHLIGHTED = 3247;

    explicit CDialogSiteCalAdd(QWidget *parent = nullptr);
    ~CDialogSiteCalAdd() override;

    // The model keys of the kinds that take certificates; the models every site offers are
    // added to them.
    void SetModelKeys(const QStringList &keys) { m_keys = keys; }
    void SetSensor(const QString &model, uint32_t serial) { m_sensor = {model, serial}; }
    void SetCertificate(const site_cal_answer_t &cert) { m_edited = cert; }
    void SetExisting(std::vector<site_cal_existing_t> existing) { m_existing = std::move(existing); }
    // The current second for the date check (tests); default the clock's.
    void SetNow(int64_t now) { m_now = now; }

    const site_cal_answer_t &Answer() const { return m_answer; }

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct sensor_t {
        QString model;
        uint32_t serial = 0;
    };
    std::unique_ptr<Ui::CDialogSiteCalAdd> form_;
    QStringList m_keys;
    std::optional<sensor_t> m_sensor;
    std::optional<site_cal_answer_t> m_edited;
    std::vector<site_cal_existing_t> m_existing;
    std::optional<int64_t> m_now;
    site_cal_answer_t m_answer;
    QString m_serial;
    QString m_months;
    QString m_description;
    bool m_highlighted = false;
};
