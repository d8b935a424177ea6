// Client options a test changes and puts back at its end.
#pragma once

#include <cstdint>

#include "controls/client_config.h"

// The client's list separator set to ';' for one test.
struct RptcSemicolon {
    CClientConfig *config = GetClientConfig();
    char saved = config->m_listSeparatorOption;
    RptcSemicolon() { config->SetListSeparator(';'); }
    ~RptcSemicolon() { config->SetListSeparator(saved); }
};

// The client option "show-signature", restored after the test.
struct RptcSignature {
    int32_t saved = GetClientConfig()->m_showSignature;
    ~RptcSignature() { GetClientConfig()->m_showSignature = saved; }
};
