// What the ZT622 views' tests share: a current-data record as the engine sends it, set
// through the record's named places, and a bench with device 1 of a model on an offline site,
// the four views' templates given their factories and their frames in the bench's own MDI area.
#pragma once

#include <QMdiArea>

#include <cstring>
#include <vector>

#include "climate/zt622_device.h"
#include "climate/zt622_view_model.h"
#include "climate/zt622_views.h"
#include "common/convert.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "records/zt622_layout.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "zt62x_view_bench.h"

// A current-data record as the engine sends it: a level-29 controller running with valid data
// and every measurement missing unless a case sets it.
struct zt622v_record {
    uint8_t bytes[ZT622_D_SIZE];
    zt622v_record()
    {
        std::memset(bytes, 0, sizeof bytes);
        u8(ZT622_D_STATUS_PRESENT, 1).u8(ZT622_D_LEVEL, 29).u8(ZT622_D_PHASE, 1);
        for (uint32_t at : {ZT622_D_ROOM_RH_SET, ZT622_D_ROOM_T_SET, ZT622_D_COMPOST_T_SET,
                            ZT622_D_CO2_SET, ZT622_D_ROOM_RH, ZT622_D_ROOM_T, ZT622_D_HEATER_T,
                            ZT622_D_COOLER_T, ZT622_D_AUX_EXCH_T, ZT622_D_PREHEATER_T,
                            ZT622_D_COMPOST_T, ZT622_D_CO2, ZT622_D_ROOM_O2, ZT622_D_OUTSIDE_RH,
                            ZT622_D_OUTSIDE_T, ZT622_D_OUTSIDE_SENT_RH, ZT622_D_OUTSIDE_SENT_T})
            i16(at, kZt622NoValue);
        u32(ZT622_D_PHASE_TIME, 90061).u32(ZT622_D_CYCLE_TIME, 0xFFFFFFFF);
    }
    zt622v_record &u8(uint32_t at, uint8_t v)
    {
        zt62x_put_u8(bytes, at, v);
        return *this;
    }
    zt622v_record &i16(uint32_t at, int16_t v)
    {
        zt62x_put_i16(bytes, at, v);
        return *this;
    }
    zt622v_record &u32(uint32_t at, uint32_t v)
    {
        zt62x_put_u32(bytes, at, v);
        return *this;
    }
    zt622v_record &u64(uint32_t at, uint64_t v)
    {
        zt62x_put_u64(bytes, at, v);
        return *this;
    }
    zt622_view_fields fields() const { return zt622_view_fields_of_record(bytes, sizeof bytes); }
};

// Device 1 of a model on an offline site, the four views' templates given their factories and
// their frames in the bench's own MDI area; the client's decimal comma.
struct zt622v_bench : zt62x_view_bench {
    explicit zt622v_bench(const char *model) : zt62x_view_bench(model, 1200, 800)
    {
        for (const char *view : {"CViewZT622Data", "CViewZT622SData", "CViewZT622IO", "CViewZT622Screen"})
            add_view(view);
        ClimateRegisterZT622Views(docs, [this] { return &area; });
        area.setWindowTitle(QStringLiteral("ZT622"));
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~zt622v_bench()
    {
        GetClientConfig()->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
    }
    // The family's device classes, as the folder's start-up registration gives them (a test
    // that replaces one gets them back).
    struct registration {
        registration() { ClimateRegisterZT62x(); }
        ~registration() { ClimateRegisterZT62x(); }
    };

    char saved_separator = 0;
};

