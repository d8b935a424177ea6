#include "alarms/alarm_config.h"
