// The boxes of the server configuration object on the windows' side: the layer's message box
// with the folder's texts.
#include <QString>

#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

void SiteConfigShowErrorBox(unsigned string_id) {
    vqxw::message_box(nullptr, vqxw::load_string(string_id), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

bool SiteConfigAskYesNo(unsigned string_id) {
    return vqxw::message_box(nullptr, vqxw::load_string(string_id), QString(),
                             vqxw::MB_YESNO | vqxw::MB_ICONWARNING) == vqxw::IDYES;
}

std::string SiteConfigLoadString(unsigned string_id) {
    return vqxw::load_string(string_id).toStdString();
}
