// The real client program started as a child of a test, in a folder of its own: the built
// program linked (or copied) there as "vqxcwin", a "vqxc.cfg" whose site connects at start with
// a stored login, and the child started on Qt's offscreen platform with that folder as its
// working folder, its temporary folder (the one-client-per-user mark lives there) and its
// service state.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "site/site.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace clientwin_test {

// The built client program at program (a hard link, a copy where links are refused).
inline void place_client_program(const std::filesystem::path &program)
{
    const std::filesystem::path built =
        std::filesystem::path(vqx_test::program_dir()) / VQXCWIN_TEST_CLIENT;
    std::error_code ec;
    std::filesystem::create_hard_link(built, program, ec);
    if (ec)
        std::filesystem::copy_file(built, program);
}

// The client configuration at config: site 1 at site_path, connected at start as "adm" with
// the stored password "haslo".
inline void write_client_config(const std::filesystem::path &config, const std::string &site_path)
{
    CClientConfig c;
    EXPECT_EQ(c.Load(config.string().c_str(), false), 0);
    cfg_node_t *tree = c.Tree();
    const std::string digest = vqxc_test::password_digest("haslo");
    EXPECT_EQ(cfg_set_string_at(tree, "site/1", "path", site_path.c_str()), 0);
    EXPECT_EQ(cfg_set_int_at(tree, "site/1", "connect", SITE_CONNECT_AT_START), 0);
    EXPECT_EQ(cfg_set_string_at(tree, "site/1", "login", "adm"), 0);
    EXPECT_EQ(cfg_set_string_at(tree, "site/1", "password", digest.c_str()), 0);
    EXPECT_EQ(cfg_set_int_at(tree, "site/1", "empty_login", 0), 0);
    EXPECT_EQ(c.Save(true), 0);
}

// The program started in home ("-nologo"), its output as mode says.
inline void start_client_child(QProcess &proc, const std::filesystem::path &home,
                               const std::filesystem::path &program,
                               QProcess::ProcessChannelMode mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The one-client-per-user mark lives in the temporary folder: this client's own.
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(home.string()));
    env.insert(QStringLiteral("VQXDNT_MANAGER"), QStringLiteral("fallback"));
    env.insert(QStringLiteral("VQXDNT_STATE_DIR"),
               QString::fromStdString((home / "service-state").string()));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(QString::fromStdString(home.string()));
    proc.setProcessChannelMode(mode);
    proc.start(QString::fromStdString(program.string()), {QStringLiteral("-nologo")});
}

} // namespace clientwin_test
