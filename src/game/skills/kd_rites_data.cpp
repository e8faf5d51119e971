// The thirteen rites the valley's callers know, indexed by KD_RITE_*. The
// numbers are rules; the rows must stay in index order. Every rite that
// reaches beyond the singer is aimed at a tile, and each rite's effect is its
// own row number.
#include "skills/kd_rites.h"
#include "content/kd_items.h"
#include <iterator>

// Columns: key, name, look, tier, focus, range, aimed, needs, icon, effect, power, turns
const RiteDef kd_rite_defs[] = {
    /*  0 */ {},
    /*  1 */ {"glow", "Glow",
             "Burn tree resin: a steady light, six tiles wide, follows the caller for 240 turns.",
             1, 2, 0, 0, KD_I_TREE_RESIN, "rite_glow", KD_RITE_FX_GLOW, 6, 240},
    /*  2 */ {"mend", "Mend",
             "Burn sunroot: heals a companion within three tiles, stops bleeding and wakes the fallen.",
             1, 4, 3, 1, KD_I_SUNROOT, "rite_mend", KD_RITE_FX_MEND, 8, 0},
    /*  3 */ {"purge", "Purge",
             "Burn bitterleaf: ends poison, sickness, withering and burning.",
             1, 3, 3, 1, KD_I_BITTERLEAF, "rite_purge", KD_RITE_FX_PURGE, 0, 0},
    /*  4 */ {"hawk_sight", "Hawk-sight",
             "Scatter feathers: the land within twenty tiles is shown, and the caller sees farther for a while.",
             1, 3, 0, 0, KD_I_FEATHERS, "rite_hawk_sight", KD_RITE_FX_HAWK_SIGHT, 20, 60},
    /*  5 */ {"sense_malice", "Sense Malice",
             "Cast a bone: everything hostile or lying in wait within twenty-four tiles is marked.",
             1, 2, 0, 0, KD_I_BONE, "rite_sense_malice", KD_RITE_FX_SENSE_MALICE, 24, 90},
    /*  6 */ {"ward", "Ward",
             "Break an obsidian flake: one companion is warded, as if wearing three more layers of hide.",
             2, 4, 3, 1, KD_I_OBSIDIAN_FLAKE, "rite_ward", KD_RITE_FX_WARD, 3, 40},
    /*  7 */ {"blood_drum", "Blood-drum",
             "Crush a red spore-cap: one fighter is frenzied for twenty turns.",
             2, 4, 3, 1, KD_I_RED_SPORE_CAP, "rite_blood_drum", KD_RITE_FX_BLOOD_DRUM, 0, 20},
    /*  8 */ {"lull", "Lull",
             "Burn dream-moss: those standing at the place sung to fall asleep, unless they resist.",
             2, 5, 6, 1, KD_I_DREAM_MOSS, "rite_lull", KD_RITE_FX_LULL, 6, 0},
    /*  9 */ {"hush_beast", "Hush the Beast",
             "Offer honeycomb: one animal grows calm for sixty turns. The great ones do not listen.",
             2, 5, 5, 1, KD_I_HONEYCOMB, "rite_hush_beast", KD_RITE_FX_HUSH_BEAST, 2, 60},
    /* 10 */ {"ash_curse", "Ash-curse",
             "Burn sulfur: one enemy withers for thirty turns, unless it resists.",
             3, 5, 6, 1, KD_I_SULFUR, "rite_ash_curse", KD_RITE_FX_ASH_CURSE, 0, 30},
    /* 11 */ {"herd_call", "Herd-call",
             "Offer raw meat: an animal of this country comes and fights beside you for forty turns.",
             3, 6, 0, 0, KD_I_RAW_MEAT, "rite_herd_call", KD_RITE_FX_HERD_CALL, 3, 40},
    /* 12 */ {"shatter", "Shatter",
             "Crush amber: the struck note bursts at the place sung to. It breaks cracked walls and rockfalls.",
             3, 7, 5, 1, KD_I_AMBER, "rite_shatter", KD_RITE_FX_SHATTER, 8, 1},
    /* 13 */ {"opening_song", "Opening Song",
             "The song that wakes the Sluice Heart. It is sung beside the Heart with the Heartglass shard.",
             0, 10, 1, 1, KD_I_HEARTGLASS_SHARD, "rite_opening_song", KD_RITE_FX_OPENING_SONG, 0, 0},
};
// Fails the build when the row count differs from KD_RITE_COUNT, so adding a KD_RITE_* constant
// needs a matching row. It checks only the count, not the order, so a row placed in the wrong
// position still compiles. The index comments, and the effect column that matches each row's
// number, must be kept in step by hand.
static_assert(std::size(kd_rite_defs) == KD_RITE_COUNT, "one row per KD_RITE_ constant, in order");

// Only 1 through KD_RITE_COUNT-1 give a row. The empty row 0 and any index out of range give null,
// which kd_rite_check reports as "There is no such rite" and the other lookups in the rites code
// treat as zero or refusal.
const RiteDef *kd_rite_def(int rite) { return rite >= 1 && rite < KD_RITE_COUNT ? &kd_rite_defs[rite] : nullptr; }
