// The names compiled conversation scripts may use: items, peoples, persons,
// rites, recipes, story flags, quests and counters, so a script names them
// without reaching above content.
#pragma once
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
