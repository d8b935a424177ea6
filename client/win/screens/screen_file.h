// The "screen.cfg" file of a synoptic screen: writing a screen into a configuration tree, reading
// one from a file with the upgrade of older revisions (0: the value field's second variable under
// the common key; 1: the legacy kit controls) to the current revision 2.
//
// Child sections of "control", "var_names", "series" and "axis" are named by the time in seconds
// as a block: n sections written together get the n names ending at the current second, lowered
// together until no sibling has one of them, so that the ascending order they are read in is the
// order they were written in. Older files (named t, t-1, t-2 in writing order) read as before.
//
// No Qt: the warning boxes of refused texts go through ConfigShowWarningBox
// (controls/config_tree.h); sending an upgraded screen goes through the caller's function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "screens/screen_model.h"

class CConfigTree;
class CSite;

// The current revision of the file.
constexpr int kScreenFileRevision = 2;

// CCollectiveScreen::SaveConfig(screen, tree) writes the screen into tree (normally empty):
// false at the first key or value of 512 or more characters, after its warning box; the tree is
// then partly written and must not be used.
//
// CCollectiveScreen::LoadConfig(path, screen, upload, upgraded) replaces the screen's content
// (its users kept) by the file's: false for an empty screen name, a file that cannot be read (the
// screen stays reset), or a failed upload. When the file was of an older revision and upload is
// set, the upgraded screen is written anew and sent; the local file is not rewritten. *upgraded
// (may be null) says whether the file was older.
// The same from a tree already read (the fuzz target's entry); the tree is upgraded in place.
bool ReadScreenConfig(cfg_node_t *tree, CCollectiveScreen &screen, bool *upgraded);

// The upgrade by the tree's "version"/"rev" (missing: 0); its "rev" key stays. Each returns true.
bool UpgradeScreenConfig(cfg_node_t *tree);
bool ConvertEditVarNames(cfg_node_t *tree);
// (revision 1 to 2: CCollectiveScreen::ConvertLegacyControls)

// The n names for new children of parent, ascending in writing order (see above), from the time
// now: the block now-n+1 .. now, lowered until no child has one of them.
std::vector<std::string> ScreenSectionNames(const cfg_node_t *tree, const cfg_node_t *parent, size_t n, uint32_t now);
