// The rows of the alarm dialogs' table by kind (alarm_event_kinds.h) for the database, device,
// global, logged-value and periodical report alarms: each runs its dialog on a request, taking
// what the dialog offers (history variables, devices with their events) from the request's
// site.
//
// The user-interface thread (the folder's registration).
#pragma once

// Adds the rows of "db", "device", "general", "log" and "periodical_report".
void AlarmConditionDialogsRegister();
