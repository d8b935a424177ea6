// The screen files the screens' tests lay out: a label on a variable, and a screen stored as the
// screen.cfg of its folder (the folder made first), as the editor leaves it or a user copies it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "screens/screen_model.h"

// A label with its defaults, the id and one variable.
inline CCollectiveControlType screen_test_label(int id, const char *variable)
{
    CCollectiveControlType label;
    label.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
    label.SetDefaults();
    label.control_id = id;
    label.AddVarName(variable);
    return label;
}

// Stores the screen as folder/screen.cfg (call under ASSERT_NO_FATAL_FAILURE).
inline void screen_test_save_folder(const std::filesystem::path &folder, const CCollectiveScreen &screen)
{
    CConfigTree tree;
    ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(cfg_save(tree.Tree(), (folder / "screen.cfg").string().c_str()), 0);
}
