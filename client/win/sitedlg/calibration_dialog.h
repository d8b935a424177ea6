// CDialogSiteCal: the calibration certificates of one site — the devices that take
// certificates and the certificates themselves, each list filtered by the user's device rights
// — with "Dodaj", "Edytuj" and "Usuń" of a certificate and the switch of the server's checking
// of certificates. The caller gives the server's side as functions (each answers false after
// it showed the site's error itself): the read of both lists (command 45), the write of one
// "calibration" record (command 44, table 18: insert, change or delete) and the exclusive
// access a changed switch needs; every add, change or delete reloads the lists whatever its
// outcome. After IDOK the caller writes m_enable into the server configuration when m_changed.
//
// Form calibration_dialog.ui: the lists stand in the places of the frames 2686 (devices) and
// 3245 (certificates); buttons 1702 "Dodaj", 1703 "Edytuj", 2434 "Usuń", 2789 "Pomoc" and
// 1 "Zamknij"; the box 3246 (ticked: checking off). The controls are placed by the dialog's
// size, not by a layout.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "client/commands.h"
#include "sitedlg/calibration_cert.h"
#include "sitedlg/calibration_rows.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"

class CReportCtrl;

namespace Ui {
class CDialogSiteCal;
}

class CDialogSiteCal : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 810;
    static constexpr unsigned IDC_SENSORS = 2686;
    static constexpr unsigned IDC_CERTIFICATES = 3245;
    static constexpr unsigned IDC_ADD = 1702;
    static constexpr unsigned IDC_EDIT = 1703;
    static constexpr unsigned IDC_DELETE = 2434;
    static constexpr unsigned IDC_HELP = 2789;
    static constexpr unsigned IDC_CHECKING_OFF = 3246;
    static constexpr int kMinWidth = 460;
    static constexpr int kMinHeight = 380;

    using read_fn = std::function<bool(std::vector<vqxc_calibration_cert_t> *certificates,
                                       std::vector<vqxc_calibration_in_use_t> *in_use)>;
    // insert/remove: the record's flags (both false: a change).
    using write_fn = std::function<bool(const site_cal_answer_t &record, bool insert, bool remove)>;

    explicit CDialogSiteCal(QWidget *parent = nullptr);
    ~CDialogSiteCal() override;

    // Set by the caller before DoModal.
    int m_enable = 1;       // 1 checking on; the answer after IDOK
    bool m_changed = false; // after IDOK: the switch differs from its value at the start
    read_fn m_read;
    write_fn m_write;
    std::function<bool()> m_exclusive;
    std::function<void()> m_help;
    site_cal_lookup_t m_lookup;
    QStringList m_model_keys; // the kinds that take certificates, for the certificate dialog

    CReportCtrl *Sensors() const { return m_sensors; }
    CReportCtrl *Certificates() const { return m_certificates; }
    const std::vector<vqxc_calibration_cert_t> &CertificateRecords() const { return m_certs; }
    // The lists read again from the server.
    void Reload();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void Place();
    // The record of the selected certificate, or null.
    const vqxc_calibration_cert_t *SelectedCertificate() const;
    CReportCtrl *MakeList(unsigned frame_id, const std::vector<std::pair<unsigned, int>> &columns,
                          bool certificates);
    void Fill(CReportCtrl &list, const std::vector<site_cal_row_t> &rows);

    std::unique_ptr<Ui::CDialogSiteCal> form_;
    vqxw::image_list m_images{16, 16, "calibration"};
    CReportCtrl *m_sensors = nullptr;
    CReportCtrl *m_certificates = nullptr;
    std::vector<vqxc_calibration_cert_t> m_certs;
    std::vector<vqxc_calibration_in_use_t> m_in_use;
    int m_enable_at_start = 1;
    bool m_checking_off = false;
};
