// The check that an instrument class is known everywhere a device of it is looked up: the
// class registry resolves its keyword to a query that claims the keyword, and the device-model
// table has its row with the keyword's type code and the class's record size and codec.
#pragma once

#include <gtest/gtest.h>

#include "devices/instrument_class.h"
#include "devices/registry.h"
#include "records/device_records.h"

namespace vqx_test {

// Call through ASSERT_NO_FATAL_FAILURE: a missing registry or model row ends the check.
inline void expect_instrument_registered(const vqxs_instrument_class_t *row) {
    SCOPED_TRACE(row->keyword);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve(row->keyword, &query), 0);
    vqxs_device_match_t match{row->keyword};
    EXPECT_EQ(query(nullptr, VQXS_QUERY_MATCH, &match), 1);
    const vqxc_device_model_t *model = vqxc_device_model_find(row->keyword);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type, vqxs_device_type_by_keyword(row->keyword));
    EXPECT_EQ(model->size, row->data_size);
    EXPECT_EQ(model->codec, row->serializer);
}

} // namespace vqx_test
