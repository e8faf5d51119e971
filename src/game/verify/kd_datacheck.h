// Walks every content table and reports what a writer may have broken.
#pragma once
#include "kd_selftest.h"

struct TerrainDef;
struct ObjectDef;
struct ItemDef;
struct CreatureDef;
struct MapDef;
struct NpcDef;
struct RiteDef;
struct Recipe;
struct QuestDef;
struct UseOnRule;
struct TalkScript;

// The tables the check walks; the shipped ones by default, a patched copy in tests.
struct KdDataTables {
    const TerrainDef *terrain;
    int terrain_count;
    const ObjectDef *objects;
    int object_count;
    const ItemDef *items;
    int item_count;
    const CreatureDef *creatures;
    int creature_count;
    const RiteDef *rites;
    int rite_count;
    const Recipe *recipes;  // indexed from 0
    int recipe_count;
    const NpcDef *npcs;
    int npc_count;
    const QuestDef *quests;
    int quest_count;
    const MapDef *const *maps;
    int map_count;
    int start_map;
    // Read by the content-table group only: the tool uses and the scripts the
    // people, rites, recipes and quests are tied to.
    const UseOnRule *use_rules;
    int use_rule_count;
    const TalkScript *const *scripts;
    int script_count;
};

KdDataTables kd_data_tables_shipped(void);
int kd_data_check_tables(const KdDataTables *tables, KdSink sink, void *user);
int kd_data_check(KdSink sink, void *user);
// Group 1 over the given tables (the self-test passes the shipped ones).
void kd_st_data_tables_with(KdTest *t, const KdDataTables *tables);

// The conversation scripts' content rules. Every problem is one line sent to
// the sink, "  content: SCRIPT / KEYS: what detail". The counts of scripts
// and topic nodes walked are given back.
struct KdTalkCounts {
    int scripts;
    int nodes;
};
int kd_talk_content_check_scripts(const TalkScript *const *scripts, int count, KdSink sink, void *user,
                                  KdTalkCounts *counts);
// The whole valley's words over the scripts: no word a player can meet (a
// coloured word, a topic key, a person's or place's name) reaches a topic that
// costs something (rest, joining or leaving, a take, barter, a rite, turning
// hostile, a quest step) unless it is one of that topic's own keys or their
// plurals; a word that is a topic of its own somewhere never lands on another
// topic that only shares its first letters; and every topic that advances a
// quest, recruits or teaches can be reached by coloured words alone (a
// companion by their own) under conditions that can hold. Part of the content
// check above, which also refuses letters the built-in font cannot draw and a
// coloured word that meets only a hidden topic.
int kd_talk_reach_check_scripts(const TalkScript *const *scripts, int count, KdSink sink, void *user);
// Over every compiled script.
int kd_talk_content_check(KdSink sink, void *user, KdTalkCounts *counts);
