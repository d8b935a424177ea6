#include "srvcfg/config_pages.h"

#include <map>

namespace {

std::map<unsigned, srvcfg_page_maker_t> &srvcfg_page_makers()
{
    static std::map<unsigned, srvcfg_page_maker_t> makers;
    return makers;
}

} // namespace

void SrvCfgSetPageMaker(unsigned page_id, srvcfg_page_maker_t maker)
{
    if (maker)
        srvcfg_page_makers()[page_id] = std::move(maker);
    else
        srvcfg_page_makers().erase(page_id);
}

srvcfg_page_maker_t SrvCfgPageMaker(unsigned page_id)
{
    const auto it = srvcfg_page_makers().find(page_id);
    return it != srvcfg_page_makers().end() ? it->second : srvcfg_page_maker_t();
}
