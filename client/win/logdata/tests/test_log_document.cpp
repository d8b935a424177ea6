// The logged-data documents' shared part: a data file that is a temporary image goes with its
// document, any other stays.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "logdata/log_document.h"
#include "log_document_fakes.h"
#include "vqx_test.h"

namespace {

using test_file_document = fake_log_document<CDocLogDataFDB>;

// Checks two rules of the document layer: destroying a document removes its data file only when it
// was marked temporary, and CLogDataView::Of finds the view part of a widget or gives null.
// test_view is a bare widget that is also a view, so the lookup can be tried without a real one.
class test_view : public QWidget, public CLogDataView {
public:
    const char *LogViewClass() const override { return "CViewLogDataMap"; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }
};

} // namespace

TEST(LogDocument, ATemporaryFileGoesWithItsDocument)
{
    vqx_test::temp_dir dir("logdoc-");
    for (const bool temporary : {true, false}) {
        const std::filesystem::path file = dir.path() / (temporary ? "image.fdb" : "kept.fdb");
        std::ofstream(file) << "data";
        {
            test_file_document doc;
            doc.set_path_name(QString::fromStdString(file.string()));
            doc.SetTemporary(temporary);
        }
        // The inner scope has ended by now, since the file is removed when the document is
        // destroyed.
        EXPECT_EQ(std::filesystem::exists(file), !temporary) << file;
    }
}

TEST(LogDocument, ViewsTellTheirClass)
{
    test_view view;
    QWidget plain;
    ASSERT_EQ(CLogDataView::Of(&view), &view);
    EXPECT_STREQ(CLogDataView::Of(&view)->LogViewClass(), "CViewLogDataMap");
    EXPECT_EQ(CLogDataView::Of(&plain), nullptr);
}
