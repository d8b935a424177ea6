// The sites' answers to the logged-data documents (logdata/logdata_host.h): set once by the
// folder's registration.
#pragma once

void SiteSetLogDataHost();
