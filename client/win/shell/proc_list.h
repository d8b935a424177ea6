// Running processes by their name, read from a proc file system (the kernel's "comm" name, at
// most 15 characters). Used where the client asks whether a program of its own runs.
#pragma once

// The number of processes named exactly `name` under proc_dir ("/proc", or a test's folder),
// only those of the calling user when own_only; the count stops at `enough`. 0 when the folder
// cannot be read.
int proc_count_named(const char *proc_dir, const char *name, bool own_only, int enough);
