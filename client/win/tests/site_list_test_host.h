// What the site list's tests give the list: the application's side with the client's folders in
// a temporary folder and a scripted login, and the site sections' paths of a configuration tree.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "common/cfg.h"
#include "site_test_host.h"
#include "ui/message.h"

class sitelist_host : public site_test_host {
public:
    sitelist_host() : site_test_host("sitelist-home-") {}
    QWidget *MainWindow() override { return &window; }
    bool AskLogin(const QString &, site_login_t *answer) override
    {
        asked++;
        if (logins.empty())
            return false;
        answer->login = QString::fromStdString(logins.front());
        answer->password = QStringLiteral("haslo");
        logins.erase(logins.begin());
        return true;
    }

    vqxw::window<QWidget> window;
    std::vector<std::string> logins;
    int asked = 0;
};

// The paths of the site sections, in the tree's order.
inline std::vector<std::string> sitelist_paths(const cfg_node_t *tree)
{
    std::vector<std::string> out;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "site", &it))
        return out;
    while (void *item = cfg_iter_next_item(&it)) {
        const char *p = cfg_get_value(tree, static_cast<cfg_node_t *>(item), "path");
        out.push_back(p != nullptr ? p : "<none>");
    }
    return out;
}
