// What the alarm output tests share: a configuration copy made from rows of text, the texts of
// the boxes a script answered, and a key of an output section.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "common/cfg.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// A configuration of the text form ("/section\nkey value\n...").
inline void alarmout_test_load(CSiteConfig &config, const std::string &text)
{
    cfg_clear(config.Tree());
    ASSERT_EQ(cfg_parse_text(config.Tree(), text.c_str()), 0) << text;
}

// The value of key in section, "<none>" when missing.
inline std::string alarmout_test_value(const CSiteConfig &config, const std::string &section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section.c_str(), key);
    return v != nullptr ? v : "<none>";
}

// The boxes shown, one text each.
inline std::vector<std::string> alarmout_test_boxes(const vqxw::message_box_script &boxes)
{
    std::vector<std::string> out;
    for (const auto &b : boxes.boxes())
        out.push_back(b.text.toStdString());
    return out;
}

// The text of string id, formatted with an argument when given.
inline std::string alarmout_test_text(unsigned id)
{
    return vqxw::load_string(id).toStdString();
}
