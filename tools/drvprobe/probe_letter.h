// What drvprobe's ZT643 and ZT674 rows share (probe_letter.cpp): the words of the letter-command
// panels' requests and the printing of their records; each row is its own probe_<driver>.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "drvprobe.h"

extern const char k_probe_zt643_usage[];
extern const char k_probe_zt674_usage[];
int probe_letter_parse(bool zt674, int count, char **words, drvprobe_request_t *request,
                       std::string *error);
// The interval codes and the log's pages follow the identification: requests of them identify
// first.
int probe_letter_prepare(void *context, drvprobe_request_t *request);
void probe_letter_print(const drvprobe_request_t *request, FILE *out);
