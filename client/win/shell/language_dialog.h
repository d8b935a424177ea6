// CDialogLanguage: the choice of the user interface's language, asked at the first start and by
// "Język (Language)". Four radios with their flags; the caller presets the index of the stored
// language and reads the chosen one after OK (the codes are the caller's: app_language_index
// and app_language_value, shell/app_commands.h). Cancel changes nothing.
//
// Form: language_dialog.ui (radios 1828 "Polski", 1829 "Angielski", 1830 "Rosyjski",
// 1831 "Chiński"; the flags flag_0..flag_3 show bitmaps 1015, 675, 1018 and 3228).
#pragma once

#include <QPixmap>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogLanguage;
}

class CDialogLanguage : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 294;
    static constexpr unsigned kRadios[4] = {1828, 1829, 1830, 1831};
    static constexpr unsigned kFlags[4] = {1015, 675, 1018, 3228};

    explicit CDialogLanguage(QWidget *parent = nullptr);
    ~CDialogLanguage() override;

    void SetIndex(int index) { m_index = index; }
    int Index() const { return m_index; }

    // The flag of a language index: its bitmap, our own drawing unless one is registered.
    static QPixmap Flag(int index);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogLanguage> form_;
    int m_index = 0;
};
