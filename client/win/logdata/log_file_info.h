// The information of a data file and the comment editor of the logged-data viewer.
//
// DataFileInfo is the 300-byte record the database layer fills for a data file or a remote
// site's cache (cache control 203) and the server answers for a site in a local mode (command
// 73): presence bits, name, size, times, checksum method, cipher, change verification, version
// and a valid byte, little-endian. DataFileInfoRows turns it into the caption and value rows
// CDialogLogDataInfo (dialog 286, "Informacje o pliku rejestracji danych") lists.
//
// CDialogLogCommentModify (dialog 950, "Edycja komentarza") edits or deletes one comment of a
// comment table: the caller gives the table's display name and the text; after OK it reads
// the trimmed text and whether the comment is to be deleted.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataInfo;
class CDialogLogCommentModify;
}
class CReportCtrl;

constexpr size_t kDataFileInfoSize = 300;

// Presence bits of the record's first byte.
constexpr uint8_t DATA_FILE_INFO_NAME = 0x01;
constexpr uint8_t DATA_FILE_INFO_SIZE = 0x02;
constexpr uint8_t DATA_FILE_INFO_CREATED = 0x04;
constexpr uint8_t DATA_FILE_INFO_MODIFIED = 0x08;
constexpr uint8_t DATA_FILE_INFO_CHECKSUM = 0x10;
constexpr uint8_t DATA_FILE_INFO_CIPHER = 0x20;
constexpr uint8_t DATA_FILE_INFO_VERIFY = 0x40;
constexpr uint8_t DATA_FILE_INFO_VERSION = 0x80;

struct DataFileInfo {
    uint8_t present = 0;
    std::string name; // up to the first zero of its 264 bytes, at most 263 characters
    uint32_t size = 0;
    uint32_t created = 0;
    uint32_t modified = 0;
    uint32_t checksum = 0;
    uint32_t cipher = 0;
    bool verify = false;
    int32_t version = 0;
    bool valid = false;
};

// Decodes a record; false (and nothing set) when bytes is not 300 bytes long.
bool DataFileInfoFromBytes(std::span<const uint8_t> bytes, DataFileInfo *out);
// The record's bytes (for tests and the engine's side of the exchange).
std::array<uint8_t, kDataFileInfoSize> DataFileInfoToBytes(const DataFileInfo &info);

// The rows of the information list: (caption string id, value) for each present field, in
// the list's order; none for a record that is not valid. decimal is the client's separator.
std::vector<std::pair<unsigned, QString>> DataFileInfoRows(const DataFileInfo &info, char decimal);

class CDialogLogDataInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 286;
    static constexpr unsigned IDC_LIST = 1700;

    explicit CDialogLogDataInfo(QWidget *parent = nullptr);
    ~CDialogLogDataInfo() override;

    // Set before DoModal.
    const DataFileInfo *m_info = nullptr;

    CReportCtrl *List() const { return list_; }
    void CreateList();
    void FillList();
    void AddInfoRow(unsigned caption, const QString &value);

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogLogDataInfo> form_;
    CReportCtrl *list_ = nullptr;
};

class CDialogLogCommentModify : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 950;
    static constexpr unsigned IDC_TABLE = 3575;
    static constexpr unsigned IDC_TEXT = 2014;
    static constexpr unsigned IDC_DELETE = 3574;
    // The comment record holds the text and its terminator in 255 bytes.
    static constexpr int kMaxLength = 254;

    explicit CDialogLogCommentModify(QWidget *parent = nullptr);
    ~CDialogLogCommentModify() override;

    // Set before DoModal: the table's display name and the stored text; after IDOK the new
    // text (trimmed) and the delete flag.
    QString m_table;
    QString m_text;
    bool m_delete = false;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogLogCommentModify> form_;
};
