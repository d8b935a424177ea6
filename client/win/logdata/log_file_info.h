// The information of a data file and the comment editor of the logged-data viewer.
//
// DataFileInfo is the 300-byte record the database layer fills for a data file or a remote
// site's cache (cache control 203) and the server answers for a site in a local mode (command
// 73), decoded by the layer's own codec (vqxdb_file_info_decode): presence bits, name, size,
// creation and modification times, change verification, version and the valid byte.
// DataFileInfoRows turns it into the caption and value rows CDialogLogDataInfo (dialog 286,
// "Informacje o pliku rejestracji danych") lists. The record has no content checksum method
// and no cipher (a Firebird data file has neither), so the list has no such rows.
//
// CDialogLogCommentModify (dialog 950, "Edycja komentarza") edits or deletes one comment of a
// comment table: the caller gives the table's display name and the text; after OK it reads
// the trimmed text and whether the comment is to be deleted.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/vqxdb.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataInfo;
class CDialogLogCommentModify;
}
class CReportCtrl;

using DataFileInfo = vqxdb_file_info_t;

// Decodes a record; false (and nothing set) when bytes is not 300 bytes long.
bool DataFileInfoFromBytes(std::span<const uint8_t> bytes, DataFileInfo *out);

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
