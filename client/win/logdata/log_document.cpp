// The logged-data documents' shared part.
#include "logdata/log_document.h"

#include <QFile>
#include <QWidget>

CLogDataView::~CLogDataView() = default;

CLogDataView *CLogDataView::Of(QWidget *view)
{
    return dynamic_cast<CLogDataView *>(view);
}

CDocLogData::CDocLogData() = default;
CDocLogData::~CDocLogData() = default;

CDocLogDataFDB::~CDocLogDataFDB()
{
    if (temporary_ && !path_name().isEmpty())
        QFile::remove(path_name());
}
