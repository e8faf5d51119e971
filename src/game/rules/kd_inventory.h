// Packs, worn and readied items, and the stacks of things lying on the ground.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;
struct ItemDef;

enum { KD_STACK_MAX = 99 };

int kd_inv_add(Entity *e, int item, int n);
int kd_inv_remove(Entity *e, int item, int n);
int kd_inv_count(const Entity *e, int item);
int kd_entity_count_all(const Entity *e, int item);
int kd_party_count_item(const Game *g, int item);
int kd_inv_weight(const Entity *e);
// What the roomiest bag in the pack adds to the capacity (0 without one), and
// which bag that is.
int kd_inv_bag_room(const Entity *e, int *item = nullptr);
// 100 + 15 x Might (the raw attribute), and the room of the bag carried.
int kd_inv_capacity(const Entity *e);
bool kd_inv_fits(const Entity *e, int item, int n);
bool kd_inv_has_room(const Entity *e, int item);

bool kd_inv_equip(Game *g, Entity *e, int pack_slot);
bool kd_inv_unequip(Game *g, Entity *e, int slot);
// Wears each carried item that fits an empty slot (used when people are placed).
void kd_inv_auto_equip(Entity *e);
const ItemDef *kd_entity_weapon(const Entity *e);
int kd_entity_armor(const Entity *e);

int kd_ground_add(Game *g, int map, kd_pos pos, int item, int n, int flags);
int kd_ground_next_at(const Game *g, int map, kd_pos pos, int after);
int kd_ground_next_gettable(const Game *g, int map, kd_pos pos, int after);
void kd_ground_take(Game *g, int index, int n);
