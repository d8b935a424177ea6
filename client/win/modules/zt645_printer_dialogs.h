// The ZT645's external-device selection (CDialogZT645OutputDevices) and printer options
// (CDialogZT645PrinterFlags), opened by CDeviceZT645 through the slots of device/zt645_device.h
// (set by ModulesSetZT645PrinterDialogs).
//
// The printer options arrive as the bytes of the device's answer (54 on the wire: the sensor
// symbol flag, the printer type, the date format, the line spacing, the log target, then the
// 49-byte header); a shorter answer reads as zeros where it ends, and OK hands back the 54 bytes.
// The header's Polish letters are in the Mazovia code page on the device; the print-header
// editor works in Windows-1250, so the letters are converted around it (the other bytes pass
// unchanged both ways). The editor shows the print modes as colours and codes the mode bytes.
//
// Threads: user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "device/zt645_device.h"
#include "ui/dialog.h"

class CPrintHeaderEdit;

namespace Ui {
class CDialogZT645OutputDevices;
class CDialogZT645PrinterFlags;
} // namespace Ui

// ---- the rules ----

// The Polish letters between the Mazovia code page and Windows-1250; every other byte stays.
std::string PanelMazoviaToCp1250(const std::string &bytes);
std::string PanelCp1250ToMazovia(const std::string &bytes);

constexpr int kZt645PrinterHeader = 49;
constexpr int kZt645PrinterBlock = 5 + kZt645PrinterHeader;
struct zt645_printer_t {
    uint8_t printer_type = 0;
    uint8_t add_sensor_symbol = 0;
    uint8_t line_spacing = 0;
    uint8_t log_target = 0;
    uint8_t date_format = 0;
    uint8_t header[kZt645PrinterHeader]{};
};
zt645_printer_t Zt645PrinterFromBlock(const QByteArray &block);
QByteArray Zt645PrinterToBlock(const zt645_printer_t &record);

// The header as the editor takes it (Windows-1250, up to the first zero byte) and the
// header field of the editor's coded text (Mazovia, cut to 49 bytes, zeros after it).
std::string Zt645HeaderForEditor(const zt645_printer_t &record);
void Zt645HeaderFromEditor(const std::string &coded, zt645_printer_t &record);

// The external device radio of the option byte and the byte of the radio ticked.
unsigned Zt645OutputDeviceRadio(uint8_t value);
uint8_t Zt645OutputDeviceValue(bool modem, bool printer);

// The panel version from which the header and the print modes can be edited.
constexpr int kZt645HeaderVersion = 206;

// ---- the dialogs ----

class CDialogZT645OutputDevices : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 440;
    static constexpr unsigned IDC_MODEM = 1112, IDC_PRINTER = 1109, IDC_NONE = 1110;
    explicit CDialogZT645OutputDevices(QWidget *parent = nullptr);
    ~CDialogZT645OutputDevices() override;

    QString m_title;
    zt645_byte_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645OutputDevices> form_;
};

class CDialogZT645PrinterFlags : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 439;
    static constexpr unsigned IDC_HEADER = 1145;
    static constexpr unsigned IDC_NORMAL = 1140, IDC_NARROW = 1141, IDC_WIDE = 1142;
    explicit CDialogZT645PrinterFlags(QWidget *parent = nullptr);
    ~CDialogZT645PrinterFlags() override;

    QString m_title;
    zt645_printer_t m_record{};
    int32_t m_version = 0;

    void OnMode(unsigned radio);
    CPrintHeaderEdit *Editor() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645PrinterFlags> form_;
};

// Sets the slots of zt645_device.h that these dialogs serve.
void ModulesSetZT645PrinterDialogs();
