// What drvprobe's ZT645, ZT647 and ZT643v3 rows share: the words of the panels' requests and the
// printing of their records (probe_panel.cpp); each row is its own probe_<driver>.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "ahex/panel.h"
#include "ahex/zt643v3.h"
#include "drvprobe.h"

// Usage lines of the panel requests.
extern const char k_probe_panel_usage[];
extern const char k_probe_zt643v3_usage[];

// Reads the open words (local_time=0|1) and one request word into the request, for a model.
int probe_panel_parse(const panel_model_t *model, int count, char **words,
                      drvprobe_request_t *request, std::string *error);
// Sets the local-time flag; a values request first reads its interface's status.
int probe_panel_prepare(void *context, drvprobe_request_t *request);
void probe_panel_print(const drvprobe_request_t *request, FILE *out);
