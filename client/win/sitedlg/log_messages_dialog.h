// CDialogLogMessages: the server's log messages (command 22) filtered by a time range and a
// level, in the server's order, with "Kwituj komunikaty" (command 23). The caller gives the
// reads as functions, each answering false after it showed the site's error itself; a failed
// read leaves the list empty, an acknowledgement leaves it as it is until "Odśwież".
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogMessages;
}

struct site_log_message_t {
    int32_t level = 0;
    int32_t time = 0; // seconds since 1970; 0 unknown
    QString text;
};

// The filter the server is asked with.
struct site_log_filter_t {
    int32_t level = 3;     // the highest level shown (2 critical ... 6 information)
    int64_t start = 0;     // seconds since 1970
    bool session = true;   // since the engine's start
    bool operator==(const site_log_filter_t &) const = default;
};

class CDialogLogMessages : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 563;
    static constexpr unsigned IDC_LIST = 2430;
    static constexpr unsigned IDC_REFRESH = 2431;
    static constexpr unsigned IDC_RANGE = 2432;
    static constexpr unsigned IDC_LEVEL = 2433;
    static constexpr unsigned IDC_ACK = 2434;

    using read_fn = std::function<bool(const site_log_filter_t &filter,
                                       std::vector<site_log_message_t> *out)>;

    explicit CDialogLogMessages(QWidget *parent = nullptr);
    ~CDialogLogMessages() override;

    // Set by the caller before DoModal.
    read_fn m_read;
    std::function<bool()> m_acknowledge;
    // The clock of the time ranges (seconds); the system clock unless a test sets one.
    std::function<int64_t()> m_now;

    // The level a level item asks for, and the start and session flag of a time-range item
    // (today's local midnight from now).
    static int32_t LevelOfItem(int item);
    static void RangeOfItem(int item, int64_t now, site_log_filter_t *filter);
    // The name and icon of a message's level, and its time as the list shows it.
    static QString LevelName(int32_t level, int *icon);
    static QString TimeText(int32_t time);

    const site_log_filter_t &Filter() const { return m_filter; }
    void Refresh();

protected:
    void OnInitDialog() override;

private:
    void OnRangeChanged(int item);
    void OnLevelChanged(int item);
    void OnAcknowledge();
    std::unique_ptr<Ui::CDialogLogMessages> form_;
    site_log_filter_t m_filter;
};
