// The content tables read against each other: items, creatures, recipes,
// rites, quests and people, each row sane on its own and every reference
// between tables leading somewhere. The plain presence of keys and names is
// the data check's (group one); this goes further, one check per rule, with
// a line naming each row that breaks it.
#pragma once
#include "kd_selftest.h"
#include "kd_datacheck.h"

struct Game;

// Every table rule over the given tables (the shipped ones, or a patched copy
// in the unit tests).
void kd_content_check_tables(KdTest *t, const KdDataTables *tables);
// Every person of the people table stands once in the new game g, on a map
// that exists, inside it and on open ground.
void kd_content_check_placed(KdTest *t, const Game *g);
// The group: both of the above over the shipped tables and a new game.
void kd_st_content_tables(KdTest *t);
