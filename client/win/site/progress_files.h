// CSiteProgressFiles: the wait dialog's operations on the server's files: archive files, folders,
// pictures, the database backup and the diagnostic files. A handle on the dialog
// (CSiteProgress::Files()): each runs one operation of the client library on the dialog's site
// behind the dialog.
#pragma once

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_data.h"
#include "common/cfg.h"
#include "common/log_reader.h"

class CSiteProgress;

class CSiteProgressFiles {
  public:
    explicit CSiteProgressFiles(CSiteProgress &progress) : progress_(progress) {}

    int ListArchiveFiles(std::vector<vqxc_archive_file_t> *out);
    int BackupDatabase(const char *target);
    int ReadFile(const char *name, uint8_t folder, int fd);
    // The server's diagnostic archive written to fd (incomplete after a failure).
    int GetDiagnosticFiles(int fd);
    int ListImages(std::vector<std::string> *out);
    int TestFolder(uint8_t result[VQXC_TEST_FOLDER_SIZE]);

  private:
    CSiteProgress &progress_;
};
