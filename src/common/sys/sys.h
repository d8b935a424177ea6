// The system layer: result codes, threads and locks, clocks, files, processes, host
// information and run-time libraries.
#pragma once

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
