// Everything Morvane offers: the records, all ten wrapper classes, the thread set-up guard and
// the version.
#pragma once

#include <morvane/com_apartment.h>
#include <morvane/communication.h>
#include <morvane/communication_w.h>
#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>
#include <morvane/device_block.h>
#include <morvane/device_block_w.h>
#include <morvane/device_random_w.h>
#include <morvane/errors.h>
#include <morvane/records.h>
#include <morvane/special_unit_w.h>
#include <morvane/system.h>
#include <morvane/system_w.h>
#include <morvane/version.h>
