// The names compiled conversation scripts may use: items, peoples, persons and
// rites today; the story flags, quests, counters and recipes join here as their
// tables land, so a script names them without reaching above content.
#pragma once
#include "content/kd_items.h"
#include "content/kd_people.h"
