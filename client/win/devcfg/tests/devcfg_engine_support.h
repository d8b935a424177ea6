// What the device sheet's engine tests share: the engine's device list as the site reads it, and
// the write of a configuration.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/pbuf.h"
#include "client/server_channel.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/site_config_tree.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"

// The engine's device list (command 7): "id;status;name;type;path" lines, empty when the call
// fails.
inline std::string devtest_engine_device_list(CSite &site)
{
    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    std::string text;
    if (vqxc_server_call(site.channel(), nullptr, 7, &request, &reply, 0) == 0)
        text.assign(reinterpret_cast<const char *>(reply.data), reply.length);
    vqxc_server_free_reply(site.channel(), &reply);
    pbuf_free(&request);
    return text;
}

// Writes config to the engine as the server configuration's OK does; a box shown fails the test.
inline bool devtest_engine_write(CSite &site, CSiteConfig &config)
{
    return engine_site_write_config(site, config.Tree());
}
