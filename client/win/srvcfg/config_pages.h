// The pages of the server configuration sheets that folders above this one build (the device
// list of the device configuration, the alarm outputs of the alarm configuration...): each
// folder's registration gives the maker of its page under the page's form id, and a sheet asks
// for the pages it carries by that id; a page whose maker is missing is left out of the sheet.
#pragma once

#include <functional>

class CSite;
class CSiteConfig;
namespace vqxw {
class property_page;
}

// What a page is made on: the sheet's working copy of the configuration, and the site whose
// server it is (null when the sheet edits a configuration without a connected site, as the
// configuration wizard's new installation does).
struct srvcfg_page_context_t {
    CSiteConfig *config = nullptr;
    CSite *site = nullptr;
};
using srvcfg_page_maker_t = std::function<vqxw::property_page *(const srvcfg_page_context_t &)>;

// Registration (start-up, user-interface thread); an empty maker removes the page's.
void SrvCfgSetPageMaker(unsigned page_id, srvcfg_page_maker_t maker);
// The maker of that page, empty when none is registered.
srvcfg_page_maker_t SrvCfgPageMaker(unsigned page_id);
