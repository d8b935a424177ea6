// Schema updates of a Firebird measurement database: the chain of numbered steps that brings a
// file of an older schema version (key "version" of "info") up to the current one.
//
// The chain runs inside the open, after the version check and the creation of the checksum
// table, with the context's recursive lock held; every step takes the lock again for its whole
// run. "version" is written before each step runs, so a file whose update failed or was
// cancelled holds the number of that step, and the next open starts again from there. The
// handle's update_pending is set while the chain runs; update_state holds the progress of
// steps 11 to 16 and 255 after a completed chain.
#pragma once

#include <cstdint>
#include <string>

#include "db/fdb/fdb.h"
#include "db/vqxdb.h"

// Runs the steps from the version read at open up to the current one. A cache is never
// updated (0x20000009, handle broken). options: those of the open (step 19 stores their
// checksum default).
int vqxdb_fdb_update_version(vqxdb_fdb_t *c, const vqxdb_open_options_t *options);

int vqxdb_fdb_update_version1(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version2(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version3(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version4(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version5(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version6(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version7(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version8(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version10(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version11(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version12(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version13(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version14(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version15(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version16(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version17(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version18(vqxdb_fdb_t *c);
int vqxdb_fdb_update_version19(vqxdb_fdb_t *c, const vqxdb_open_options_t *options);

// Step 15's reading of an old alarm event: the description's first line and the kind of event
// written in its second line become status, source and a new description, by the table's
// name. status is changed only where the rule says so (pass the value read).
void vqxdb_fdb_alarm_event_convert(const std::string &table_name, const std::string &description,
                                   uint8_t *status, std::string *source,
                                   std::string *new_description);
