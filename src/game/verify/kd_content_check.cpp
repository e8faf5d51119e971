#include "kd_content_check.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include "content/kd_items.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "content/kd_trade.h"
#include "skills/kd_rites.h"
#include "rules/kd_newgame.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool missing(const char *s) { return !s || !s[0]; }

// The rows that break one rule: each is named on a line of its own, and the
// rule is one check that holds when none did.
struct Rule {
    KdTest *t;
    int bad = 0;
    explicit Rule(KdTest *test) : t(test) {}
    void row(const char *fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char buf[300];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        bad++;
        kd_test_printf(t, "      content: %s", buf);
    }
};

const char *key_or(const char *key) { return key ? key : "?"; }

// Whether "prefix" + key is the text.
bool prefixed(const char *text, const char *prefix, const char *key) {
    size_t n = strlen(prefix);
    return text && key && !strncmp(text, prefix, n) && !strcmp(text + n, key);
}

bool valid_item(const KdDataTables *tb, int item) { return item >= 1 && item < tb->item_count; }

// The quest steps no script takes: the story's own devices set them (all
// three keys held, the halls entered, Irrek yielding, the Great Lever), and
// the story groups play each of them.
bool story_step(int q, int stage) { return q == KD_Q_MAIN && (stage == 3 || stage == 5 || stage == 6 || stage == 7); }

// What the scripts do, gathered once: the quest steps they set, the rites
// and recipes they teach.
struct Taught {
    bool quest_step[KD_MAX_QUESTS][KD_QUEST_STAGES_MAX + 1];
    bool rite[32];
    bool recipe[KD_MAX_RECIPES];
};

void gather(const KdDataTables *tb, Taught *w) {
    memset(w, 0, sizeof *w);
    for (int i = 0; tb->scripts && i < tb->script_count; i++) {
        const TalkScript *s = tb->scripts[i];
        if (!s || !s->nodes) continue;
        for (int k = 0; k < s->node_count; k++)
            for (const TalkAction &a : s->nodes[k].act) {
                if (a.kind == KD_ACT_QUEST && a.a >= 0 && a.a < KD_MAX_QUESTS && a.b >= 0 && a.b <= KD_QUEST_STAGES_MAX)
                    w->quest_step[a.a][a.b] = true;
                if (a.kind == KD_ACT_TEACH_RITE && a.a >= 0 && a.a < 32) w->rite[a.a] = true;
                if (a.kind == KD_ACT_TEACH_RECIPE && a.a >= 0 && a.a < KD_MAX_RECIPES) w->recipe[a.a] = true;
            }
    }
}

void items(KdTest *t, const KdDataTables *tb) {
    Rule sprite(t), keys(t), slots(t), ammo(t), quest(t), damage(t), hands(t), uses(t), weight(t), tools(t);
    for (int i = 1; i < tb->item_count; i++) {
        const ItemDef *d = &tb->items[i];
        if (missing(d->sprite)) sprite.row("item %d (%s) has no sprite", i, key_or(d->key));
        for (int j = 1; j < i; j++)
            if (d->key && tb->items[j].key && !strcmp(d->key, tb->items[j].key))
                keys.row("items %d and %d share the key %s", j, i, d->key);
        // What is worn or wielded goes to a slot that exists; a weapon to the hand.
        if ((d->slot >= KD_SLOT_COUNT && d->slot != KD_SLOT_NONE) ||
            (d->kind == KD_IK_WEAPON && d->slot != KD_SLOT_MAIN) || (d->kind == KD_IK_WORN && d->slot == KD_SLOT_NONE))
            slots.row("item %d (%s): slot %d for kind %d", i, key_or(d->key), d->slot, d->kind);
        // A weapon that shoots names what it shoots (ammunition, or a thrown
        // weapon such as the spear-thrower's javelin), which stacks, and shoots at a range.
        const ItemDef *shot = valid_item(tb, d->ammo) ? &tb->items[d->ammo] : nullptr;
        if (d->ammo && (!shot || !(shot->kind == KD_IK_AMMO || (shot->flags & KD_IF_THROWN)) ||
                        !(shot->flags & KD_IF_STACK) || d->range == 0))
            ammo.row("item %d (%s) shoots item %d", i, key_or(d->key), d->ammo);
        if (d->kind == KD_IK_AMMO && !(d->flags & KD_IF_STACK))
            ammo.row("ammunition %d (%s) does not stack", i, key_or(d->key));
        // Quest things weigh nothing and are not for sale; every quest kind is one.
        if (((d->flags & KD_IF_QUEST) && (d->weight || d->value)) || (d->kind == KD_IK_QUEST && !(d->flags & KD_IF_QUEST)))
            quest.row("quest item %d (%s): weight %d, value %d", i, key_or(d->key), d->weight, d->value);
        // Dice come whole; a weapon without them is thrown (a bola, a fire pot);
        // one that strikes reaches at least the next tile.
        bool dice = d->dmg_dice > 0, sides = d->dmg_sides > 0;
        if (dice != sides || (d->kind == KD_IK_WEAPON && !dice && !(d->flags & KD_IF_THROWN)) ||
            (d->kind == KD_IK_WEAPON && d->range == 0 && d->reach == 0))
            damage.row("weapon %d (%s): %dd%d, reach %d, range %d", i, key_or(d->key), d->dmg_dice, d->dmg_sides,
                       d->reach, d->range);
        if ((d->flags & KD_IF_TWO_HANDED) && d->slot != KD_SLOT_MAIN)
            hands.row("item %d (%s) is two-handed outside the main hand", i, key_or(d->key));
        // What using it does must be something it can do.
        if (d->use > KD_IU_APPLIED || (d->use == KD_IU_EAT && d->meals == 0) ||
            (d->use == KD_IU_CURE && (d->power < 0 || d->power > KD_ST_STARVING)) ||
            (d->use == KD_IU_LIGHT && (d->light == 0 || d->slot == KD_SLOT_NONE)) || (d->light && d->use != KD_IU_LIGHT))
            uses.row("item %d (%s): use %d, power %d, meals %d, light %d", i, key_or(d->key), d->use, d->power, d->meals,
                     d->light);
        // Everything but a quest thing has some weight, and nothing outweighs a raft or outprices a mirror-plate.
        if ((!(d->flags & KD_IF_QUEST) && d->weight == 0) || d->weight > 300 || d->value > 100)
            weight.row("item %d (%s): weight %d, value %d", i, key_or(d->key), d->weight, d->value);
    }
    for (int r = 0; tb->use_rules && r < tb->use_rule_count; r++) {
        const UseOnRule *u = &tb->use_rules[r];
        bool target = (u->object && u->object < KD_O_COUNT) || (u->terrain && u->terrain < KD_T_COUNT);
        if (!valid_item(tb, u->item) || !target || u->becomes >= KD_O_COUNT || missing(u->text) ||
            (u->yield && (!valid_item(tb, u->yield) || u->yield_count == 0)))
            tools.row("tool use %d: item %d on object %d / terrain %d yields %d x %d", r, u->item, u->object, u->terrain,
                      u->yield_count, u->yield);
    }
    KD_CHECK(t, sprite.bad == 0);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, slots.bad == 0);
    KD_CHECK(t, ammo.bad == 0);
    KD_CHECK(t, quest.bad == 0);
    KD_CHECK(t, damage.bad == 0);
    KD_CHECK(t, hands.bad == 0);
    KD_CHECK(t, uses.bad == 0);
    KD_CHECK(t, weight.bad == 0);
    KD_CHECK(t, tools.bad == 0);
}

void creatures(KdTest *t, const KdDataTables *tb) {
    Rule looks(t), keys(t), body(t), loot(t);
    for (int i = 1; i < tb->creature_count; i++) {
        const CreatureDef *d = &tb->creatures[i];
        if (missing(d->look) || missing(d->sprite)) looks.row("creature %d (%s) has no look or sprite", i, key_or(d->key));
        for (int j = 1; j < i; j++)
            if (d->key && tb->creatures[j].key && !strcmp(d->key, tb->creatures[j].key))
                keys.row("creatures %d and %d share the key %s", j, i, d->key);
        if (d->level < 1 || d->level > 10 || d->dmg_dice < 1 || d->dmg_sides < 1 || d->sense < 1 || d->flee > 100)
            body.row("creature %d (%s): level %d, %dd%d, sense %d, flee %d", i, key_or(d->key), d->level, d->dmg_dice,
                     d->dmg_sides, d->sense, d->flee);
        for (int k = 0; k < 4; k++) {
            const CreatureLoot *l = &d->loot[k];
            if (!l->item && !l->percent) continue;
            if (!valid_item(tb, l->item) || l->percent < 1 || l->percent > 100 || l->min > l->max)
                loot.row("creature %d (%s) loot %d: item %d, %d%%, %d-%d", i, key_or(d->key), k, l->item, l->percent,
                         l->min, l->max);
        }
    }
    KD_CHECK(t, looks.bad == 0);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, body.bad == 0);
    KD_CHECK(t, loot.bad == 0);
}

void recipes(KdTest *t, const KdDataTables *tb, const Taught *w) {
    Rule keys(t), inputs(t), tool(t), place(t), turns(t), rules(t), taught(t);
    for (int r = 0; tb->recipes && r < tb->recipe_count; r++) {
        const Recipe *d = &tb->recipes[r];
        for (int j = 0; j < r; j++)
            if (d->key && tb->recipes[j].key && !strcmp(d->key, tb->recipes[j].key))
                keys.row("recipes %d and %d share the key %s", j, r, d->key);
        // The first input is always used; a used input is a real item in a
        // count a bag can hold, given once, never the thing being made; an
        // empty slot asks for nothing.
        bool bad = !d->in[0].item || d->out_count > 10;
        for (int k = 0; k < 3; k++) {
            const RecipeInput &in = d->in[k];
            if (!in.item) {
                bad = bad || in.count != 0;
                continue;
            }
            bad = bad || !valid_item(tb, in.item) || in.count < 1 || in.count > 10 || in.item == d->out;
            for (int j = 0; j < k; j++) bad = bad || d->in[j].item == in.item;
        }
        if (bad)
            inputs.row("recipe %d (%s): %d x %d, %d x %d, %d x %d makes %d x %d", r, key_or(d->key), d->in[0].count,
                       d->in[0].item, d->in[1].count, d->in[1].item, d->in[2].count, d->in[2].item, d->out_count, d->out);
        if (d->tool && (!valid_item(tb, d->tool) || d->tool == d->out))
            tool.row("recipe %d (%s) needs tool %d", r, key_or(d->key), d->tool);
        if (d->place != KD_PLACE_NONE && d->place != KD_PLACE_WATER && d->place >= KD_O_COUNT)
            place.row("recipe %d (%s) is made beside object %d", r, key_or(d->key), d->place);
        if (d->turns < 1) turns.row("recipe %d (%s) takes no time", r, key_or(d->key));
        // The raft is launched by a rule of its own and needs no other place.
        if (d->out == KD_I_RAFT && (d->place != KD_PLACE_NONE || d->basic))
            rules.row("recipe %d (%s): the raft at place %d, basic %d", r, key_or(d->key), d->place, d->basic);
        // A recipe nobody starts with is one somebody teaches.
        if (!d->basic && !w->recipe[r]) taught.row("recipe %d (%s) is neither basic nor taught by anyone", r, key_or(d->key));
    }
    // Every hero can make a torch from the start.
    bool torch = false;
    for (int r = 0; tb->recipes && r < tb->recipe_count; r++)
        torch = torch || (tb->recipes[r].out == KD_I_TORCH && tb->recipes[r].basic);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, inputs.bad == 0);
    KD_CHECK(t, tool.bad == 0);
    KD_CHECK(t, place.bad == 0);
    KD_CHECK(t, turns.bad == 0);
    KD_CHECK(t, rules.bad == 0);
    KD_CHECK(t, taught.bad == 0);
    KD_CHECK(t, torch);
}

void rites(KdTest *t, const KdDataTables *tb, const Taught *w) {
    Rule row(t), keys(t), offering(t), taught(t);
    for (int i = 1; tb->rites && i < tb->rite_count; i++) {
        const RiteDef *d = &tb->rites[i];
        for (int j = 1; j < i; j++)
            if (d->key && tb->rites[j].key && !strcmp(d->key, tb->rites[j].key))
                keys.row("rites %d and %d share the key %s", j, i, d->key);
        // The icon is named for the rite, the effect is the row's own, and a
        // rite that reaches away is aimed.
        if (missing(d->look) || !prefixed(d->icon, "rite_", d->key) || d->effect != i || d->tier > 3 || d->focus < 1 ||
            (d->aimed != 0) != (d->range > 0))
            row.row("rite %d (%s): icon %s, effect %d, tier %d, focus %d, range %d, aimed %d", i, key_or(d->key),
                    key_or(d->icon), d->effect, d->tier, d->focus, d->range, d->aimed);
        if (!valid_item(tb, d->needs)) offering.row("rite %d (%s) asks for item %d", i, key_or(d->key), d->needs);
        // Somebody sings it: it is taught in talk, or someone of the valley knows it.
        bool known = w->rite[i];
        for (int n = 1; !known && n < tb->npc_count; n++) known = (tb->npcs[n].rites & KD_RITE_BIT(i)) != 0;
        if (!known) taught.row("rite %d (%s) is neither taught nor known by anyone", i, key_or(d->key));
    }
    KD_CHECK(t, row.bad == 0);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, offering.bad == 0);
    KD_CHECK(t, taught.bad == 0);
}

void quests(KdTest *t, const KdDataTables *tb, const Taught *w) {
    Rule stages(t), keys(t), pay(t), steps(t), notes(t);
    for (int q = 1; tb->quests && q < tb->quest_count; q++) {
        const QuestDef *d = &tb->quests[q];
        for (int j = 1; j < q; j++)
            if (d->key && tb->quests[j].key && !strcmp(d->key, tb->quests[j].key))
                keys.row("quests %d and %d share the key %s", j, q, d->key);
        // Every stage has its journal line, and the last stage is the one that completes it.
        bool bad = d->stage_count < 1 || d->stage_count > KD_QUEST_STAGES_MAX || d->done_stage != d->stage_count;
        for (int s = 0; !bad && s < KD_QUEST_STAGES_MAX; s++) bad = (s < d->stage_count) == missing(d->stage_text[s]);
        if (bad) stages.row("quest %d (%s): %d stages, done at %d", q, key_or(d->key), d->stage_count, d->done_stage);
        // The main quest pays by its steps; every other quest pays when done.
        if ((q == KD_Q_MAIN) != (d->xp == 0)) pay.row("quest %d (%s) pays %d", q, key_or(d->key), d->xp);
        // Each step is one somebody can take: a script sets it, or a story device does.
        for (int s = 1; s <= d->stage_count && s <= KD_QUEST_STAGES_MAX && q < KD_MAX_QUESTS; s++)
            if (!w->quest_step[q][s] && !story_step(q, s)) steps.row("quest %d (%s): nothing sets stage %d", q, key_or(d->key), s);
    }
    for (int i = 0; i < kd_journal_note_count; i++) {
        const JournalNote *n = &kd_journal_notes[i];
        const QuestDef *d = n->quest >= 1 && n->quest < tb->quest_count ? &tb->quests[n->quest] : nullptr;
        if (!d || n->stage < 1 || n->stage > d->stage_count || n->flag < 1 || n->flag >= KD_F_COUNT || missing(n->text))
            notes.row("journal note %d: quest %d stage %d flag %d", i, n->quest, n->stage, n->flag);
    }
    KD_CHECK(t, stages.bad == 0);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, pay.bad == 0);
    KD_CHECK(t, steps.bad == 0);
    KD_CHECK(t, notes.bad == 0);
}

bool growth_ok(const char *g) {
    if (!g || strlen(g) != 4) return false;
    for (const char *p = g; *p; p++)
        if (*p != 'M' && *p != 'G' && *p != 'W') return false;
    return true;
}

// The script that answers for a person: the row's own, else the one of the
// person's key, as the conversation engine finds it.
const TalkScript *script_of(const KdDataTables *tb, const NpcDef *d) {
    if (d->talk) return d->talk;
    for (int i = 0; d->key && tb->scripts && i < tb->script_count; i++)
        if (tb->scripts[i] && tb->scripts[i]->key && !strcmp(tb->scripts[i]->key, d->key)) return tb->scripts[i];
    return nullptr;
}

void people(KdTest *t, const KdDataTables *tb) {
    Rule art(t), keys(t), body(t), scripts(t), items(t), joiners(t), rites(t), trade(t), story(t);
    int joining = 0;
    for (int n = 1; n < tb->npc_count; n++) {
        const NpcDef *d = &tb->npcs[n];
        if (missing(d->look) || !prefixed(d->sprite, "person_", d->key) || !prefixed(d->portrait, "portrait_", d->key))
            art.row("npc %d (%s): look, sprite %s, portrait %s", n, key_or(d->key), key_or(d->sprite), key_or(d->portrait));
        for (int j = 1; j < n; j++)
            if (d->key && tb->npcs[j].key && !strcmp(d->key, tb->npcs[j].key))
                keys.row("people %d and %d share the key %s", j, n, d->key);
        if (d->creature >= tb->creature_count || d->people >= KD_P_COUNT || d->level > 10)
            body.row("npc %d (%s): creature %d, people %d, level %d", n, key_or(d->key), d->creature, d->people, d->level);
        // Everyone but the hero answers from a script of their own name.
        const TalkScript *talk = script_of(tb, d);
        if (n == KD_N_HERO ? d->talk != nullptr : !talk || !talk->nodes || talk->node_count < 1)
            scripts.row("npc %d (%s) answers from script %s", n, key_or(d->key), talk ? key_or(talk->key) : "none");
        for (const NpcItem &it : d->start_items)
            if ((it.item || it.count) && (!valid_item(tb, it.item) || it.count < 1))
                items.row("npc %d (%s) starts with %d x %d", n, key_or(d->key), it.count, it.item);
        // Those who join grow by four letters and fight by a tactic; the rest do neither.
        if (d->joins) joining++;
        if (d->joins ? !growth_ok(d->growth) || d->tactic >= KD_TAC_COUNT : !missing(d->growth))
            joiners.row("npc %d (%s): joins %d, growth %s, tactic %d", n, key_or(d->key), d->joins, key_or(d->growth), d->tactic);
        // Only rites that exist, and only a caller knows any.
        uint32_t known = tb->rite_count >= 32 ? 0xfffffffeu : KD_RITE_BIT(tb->rite_count) - 2;
        if ((d->rites & ~known) || (d->rites && !(d->flags & KD_EF_CALLER)))
            rites.row("npc %d (%s): rites %x, flags %x", n, key_or(d->key), d->rites, d->flags);
    }
    for (const TradeStock &s : kd_trade_stock) {
        bool bad = s.npc < 1 || s.npc >= tb->npc_count;
        for (const NpcItem &it : s.goods) bad = bad || ((it.item || it.count) && (!valid_item(tb, it.item) || it.count < 1));
        if (bad) trade.row("the stock of npc %d", s.npc);
    }
    // The epilogue speaks of companions who can join; the Sluice keys are
    // real items that fit sockets that exist.
    for (const EpilogueCompanion &c : kd_epilogue_companions)
        if (c.npc < 1 || c.npc >= tb->npc_count || !tb->npcs[c.npc].joins || missing(c.line))
            story.row("the epilogue's companion %d", c.npc);
    for (const SluiceKey &k : kd_sluice_keys)
        if (!valid_item(tb, k.item) || !k.socket || k.socket >= KD_O_COUNT || k.held_flag < 1 ||
            k.held_flag >= KD_F_COUNT || k.socket_flag < 1 || k.socket_flag >= KD_F_COUNT)
            story.row("the Sluice key %d", k.item);
    KD_CHECK(t, art.bad == 0);
    KD_CHECK(t, keys.bad == 0);
    KD_CHECK(t, body.bad == 0);
    KD_CHECK(t, scripts.bad == 0);
    KD_CHECK(t, items.bad == 0);
    KD_CHECK(t, joiners.bad == 0);
    KD_CHECK(t, joining == 7);
    KD_CHECK(t, rites.bad == 0);
    KD_CHECK(t, trade.bad == 0);
    KD_CHECK(t, story.bad == 0);
}

}  // namespace

void kd_content_check_tables(KdTest *t, const KdDataTables *tb) {
    Taught *w = new Taught;
    gather(tb, w);
    items(t, tb);
    creatures(t, tb);
    recipes(t, tb, w);
    rites(t, tb, w);
    quests(t, tb, w);
    people(t, tb);
    delete w;
}

void kd_content_check_placed(KdTest *t, const Game *g) {
    Rule placed(t);
    for (int n = 1; n < KD_N_COUNT; n++) {
        int found = 0;
        const Entity *at = nullptr;
        for (int i = 1; i < g->ent_count; i++) {
            const Entity *e = &g->ents[i];
            if (e->kind != KD_ENT_PERSON || e->npc != n || (e->flags & KD_EF_DEAD)) continue;
            found++;
            at = e;
        }
        if (found != 1) {
            placed.row("%s stands in the new game %d times", kd_npc_defs[n].key, found);
            continue;
        }
        const MapInstance *m = at->map < g->world.count ? &g->world.maps[at->map] : nullptr;
        int x = kd_pos_x(at->pos), y = kd_pos_y(at->pos);
        if (!m || !kd_map_inside(m, x, y) || !kd_map_walkable(m, x, y))
            placed.row("%s stands at %d:%d,%d", kd_npc_defs[n].key, at->map, x, y);
    }
    KD_CHECK(t, placed.bad == 0);
}

void kd_st_content_tables(KdTest *t) {
    int start = t->failed;
    KdDataTables tb = kd_data_tables_shipped();
    kd_content_check_tables(t, &tb);
    Game *g = kd_game_new(22);
    KD_CHECK(t, g != NULL);
    if (g) {
        kd_content_check_placed(t, g);
        kd_game_free(g);
    }
    kd_test_group_end(t, "content tables (items, creatures, recipes, rites, quests, people)", start);
}
