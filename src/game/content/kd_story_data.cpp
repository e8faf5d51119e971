// The quests of the valley and their journal lines, indexed by the KD_Q_
// constants. Each line is what the runner writes down when the quest reaches
// that stage; the last stage of every quest is its end.
#include "content/kd_story_data.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include <cstring>
#include <iterator>

// Rows name only the columns they set; every other column is zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

const QuestDef kd_quest_defs[] = {
    /* KD_Q_NONE */ {},
    /* KD_Q_PLACEHOLDER */ {
        .key = "placeholder", .title = "The Cold Cave",
        .stage_text = {
            "The Fire-Keeper wants a piece of the black glass from the cold cave east of the Meeting Stone.",
            "I brought the Fire-Keeper obsidian from the cave. The old seams are open again.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 50},
    /* KD_Q_MAIN */ {
        .key = "main", .title = "The Quiet Mountain",
        .stage_text = {
            "The Heartglass split in the night. Mara-Ohn gave me a shard of it and sent me north to Steamhollow: "
            "the Vesh singers will know what it means. The trail runs past the Broken Ward.",
            "Nehal the Song-keeper says the Wardstones were gauges, not locks, and that Irrek Cinder-Tongue is "
            "breaking them. Under Kesh-Tor lies the Sluice. It needs three keys: the River Key in the Drowned "
            "Temple on the lake isle, the Sky Key at the top of the Sky Stair on the mesa, and the Root Key in "
            "the Rootbound Vault in the south-west jungle. Nehal made me a caller.",
            "I hold all three Sluice Keys. Nehal must hear of it.",
            "Nehal taught me the Opening Song. The Ashen hold Cinder Court, the forecourt of the Sluice. I can "
            "fight through, take the Singers' Way from the deep tunnels of Steamhollow, or find someone at the "
            "court who will open the gate.",
            "I am inside the Sluice Halls. Each key has a socket: river, sky and root. When all three are set, "
            "the Heart door opens.",
            "Irrek has yielded. The Sluice Heart must be woken with the Opening Song; then the Great Lever will "
            "move.",
            "The Great Lever is thrown. The fire has somewhere to go, and Kesh-Tor is quiet again.",
        },
        .stage_count = 7, .done_stage = 7, .xp = 0},
    /* KD_Q_BELL */ {
        .key = "bell", .title = "The Herd-Bell",
        .stage_text = {
            "Herd-mother Anwe of the Longgrass Ring: sickle-claws took the lead duck-bill's bone bell. It will be "
            "in their den, the cave south of the Ring.",
            "I brought the herd-bell back to Anwe.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 120},
    /* KD_Q_LAKE */ {
        .key = "lake", .title = "The Lake-Neck",
        .stage_text = {
            "Speaker Olu-Wen of Reedmere: a lake-neck is wrecking the nets off the north shore. It could be "
            "killed, or calmed with raw fish and led up the east river and along the brook to the deep pool "
            "below the Longgrass Ring.",
            "The lake-neck troubles Reedmere no longer. Hadda will lend me her raft.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 150},
    /* KD_Q_SPRINGS */ {
        .key = "springs", .title = "Bitter Springs",
        .stage_text = {
            "Ommo Pool-tender of Steamhollow: the healing pool has turned bitter. He needs 3 sulfur and 2 "
            "bitterleaf to sweeten it.",
            "Ommo's pool runs clear again.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 100},
    /* KD_Q_ROPE */ {
        .key = "rope", .title = "The Rope-Master's Test",
        .stage_text = {
            "Tessel Ropemaster of Highshelf will judge my worth by materials: 6 cord and 2 sinew.",
            "Tessel accepted the cord and sinew, and showed me how a rope is laid.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 80},
    /* KD_Q_VENOM */ {
        .key = "venom", .title = "Quiet Hands",
        .stage_text = {
            "Venn Quiet-hand of Greenroof wants 3 venom sacs. Vipers, cave spiders and scorpions carry them.",
            "I brought Venn the venom sacs.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 100},
    /* KD_Q_RUNNER */ {
        .key = "runner", .title = "The Missing Runner",
        .stage_text = {
            "Wen of the night-watch: the runner Pell went to the Blackmire and has not come back. The tar pits "
            "lie in the south-east of the swamp.",
            "Pell is out of the tar and Wen knows it.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 120},
    /* KD_Q_HORN */ {
        .key = "horn", .title = "Old Three-Horn",
        .stage_text = {
            "Grandfather Ruun of the Longgrass Ring: a lone bull three-horn tramples the seed-grain south-east "
            "of the Ring. Kill it, or bait it with honeycomb to the east meadow.",
            "Old Three-Horn troubles the seed-grain no longer.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 150},
    /* KD_Q_TABLETS */ {
        .key = "tablets", .title = "Glass Words",
        .stage_text = {
            "Ibbe at the Meeting Stone wants the three glass tablets from the cairns of the East, South and West "
            "Wards. Each cairn has its guardians.",
            "Ibbe read the tablets: the Wardstones measured the mountain's fire, and the Sluice can turn it two "
            "ways - to the rift, or to the deep.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 200},
    /* KD_Q_PROOF */ {
        .key = "proof", .title = "The Breaker's Mark",
        .stage_text = {
            "Hesk, captain of the guard at Cinder Court, doubts Irrek. He wants proof: Irrek kept his old study "
            "in the crypt under the Broken Ward, behind a stuck slab.",
            "Hesk read the burnt tally: Irrek knew the Wardstones were gauges and broke them anyway. The gate of "
            "Cinder Court stands open.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 200},
    /* KD_Q_EGG */ {
        .key = "egg", .title = "The Egg",
        .stage_text = {
            "Pathfinder Sorrel of Greenroof: Dalu, a Korrath youth of Highshelf, took a cliff-glider egg the "
            "Yilwe were raising. She wants it back.",
            "The glider egg is back with Sorrel.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 100},
    /* KD_Q_HOWL */ {
        .key = "howl", .title = "Night Howlers",
        .stage_text = {
            "Wen of the night-watch: dire wolves raid the trade ground at night. Their den is north-east of the "
            "Meeting Stone. The pack will scatter if its leader dies.",
            "The old grey leader of the howlers is dead, and Wen has heard it.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 100},
    /* KD_Q_HONEY */ {
        .key = "honey", .title = "The Honey Tree",
        .stage_text = {
            "Lio of Greenroof wants 2 honeycomb from the great hive in the fig tree to the south-east. Smoke the "
            "hive with a lit torch first.",
            "Lio has the honeycomb, and sticky hands.",
        },
        .stage_count = 2, .done_stage = 2, .xp = 60},
};

// Rows are reached by their KD_Q_ index, so the build fails if a quest is added to the constants
// without a row here, or the other way round. In every row, stage_text holds stage_count lines and
// done_stage equals stage_count: KD_Q_MAIN has seven lines and ends at stage 7, each other quest
// has two and ends at stage 2, and only KD_Q_MAIN gives 0 xp.
static_assert(std::size(kd_quest_defs) == KD_Q_COUNT, "one row per quest, in index order");

// Gives the row for a real quest only: KD_Q_NONE, negatives and anything at or past KD_Q_COUNT
// return null, so a 0 from kd_quest_find gets null here rather than the empty row.
const QuestDef *kd_quest_def(int q) {
    if (q <= KD_Q_NONE || q >= KD_Q_COUNT) return nullptr;
    return &kd_quest_defs[q];
}

// Finds a quest by key with a linear scan from row 1, since row 0 is empty and has no key to
// compare. A null or unknown key gives 0, which is KD_Q_NONE, so the result can go straight to
// kd_quest_def; if two rows shared a key the lower index would win.
int kd_quest_find(const char *key) {
    if (!key) return 0;
    for (int q = 1; q < KD_Q_COUNT; q++)
        if (strcmp(kd_quest_defs[q].key, key) == 0) return q;
    return 0;
}

// The people table's first 35 rows after the hero keep the flags saved games
// already hold for them; whoever comes later is met in the newcomers' block.
static_assert((int)KD_N_ULLA == KD_F_MET_ULLA + 1, "person n + 1 is met by flag n up to Ulla");
// The newcomers' block must reach exactly to the end of the flag store, so it cannot grow or shift
// without this failing.
static_assert(KD_F_MET_MORE + KD_F_MET_MORE_COUNT == (int)KD_MAX_FLAGS, "the newcomers' block ends the flag store");
// KD_N_COUNT - 1 - KD_N_ULLA counts the people after Ulla; the build fails once they outnumber the
// newcomers' block.
static_assert(KD_N_COUNT - 1 - KD_N_ULLA <= (int)KD_F_MET_MORE_COUNT, "every person of the table has a met flag");

// Gives the flag that records meeting person npc, or 0 where there is none. KD_N_NONE and the hero
// get 0; persons from the elder to Ulla use flag npc - 1, so KD_N_ELDER (2) uses flag 1 and Ulla
// uses KD_F_MET_ULLA; a person after Ulla uses KD_F_MET_MORE plus its distance past Ulla, so
// KD_N_ULLA + 3 gets KD_F_MET_MORE + 2.
int kd_story_met_flag(int npc) {
    if (npc <= KD_N_HERO) return 0;
    if (npc <= KD_N_ULLA) return npc - 1;
    int later = npc - KD_N_ULLA - 1;
    // The block holds KD_F_MET_MORE_COUNT flags, and the static_assert above puts every person of
    // the table inside it, so the 0 branch is reached only by an index beyond the table.
    return later < KD_F_MET_MORE_COUNT ? KD_F_MET_MORE + later : 0;
}

// ------------------------------------------------------------ the ending

const char *const kd_epilogue_deep =
    "THE LONG SLEEP. The fire sank into the deep halls, and Kesh-Tor went cold for an age. The hot springs died "
    "within the year, and the Vesh carried their songs out of Steamhollow. The Rim stands whole. The valley is "
    "hidden still, and safe, and alone.";
// The closing passage for the rift ending, the counterpart of kd_epilogue_deep; the two match the
// two ways Ibbe's tablets and the journal say the Sluice can send the fire.
const char *const kd_epilogue_rift =
    "THE OPEN DOOR. The fire ran south under the valley floor. At the Thin Wall the Rim split from top to bottom; "
    "the lake dropped a spear's length in a night. Beyond the gap lies a country no tally has ever named. The "
    "valley is saved, and it is no longer alone.";

// Closing lines with one row per people and one column per standing band. Row p - 1 belongs to
// people p in KD_P_ order, as rows 1 to 6 speak of the Ansuri through the Ashen; within a row the
// lines run from the people's ill will to their warmest regard.
const char *const kd_epilogue_people[KD_EPILOGUE_PEOPLES][KD_EPILOGUE_BANDS] = {
    {"The Meeting Stone took down your tally-cord. Some knots are not forgiven.",
     "The Meeting Stone traded on, as it always has, around the two halves of the Heartglass.",
     "Mara-Ohn tied one new knot in the great cord, and would not say whose it was.",
     "The runners' lean-to has a new roof now, and your name is the first thing a new runner learns."},
    {"Reedmere turns its rafts away when a runner comes down the south trail.",
     "The Ansuri mended their nets and watched the water, which is what they do.",
     "Hadda named a raft after you. It leaks a little. She says that is also like you.",
     "The Ansuri say the lake remembers a kindness. They pour the first cup of every catch for you."},
    {"On Highshelf your name is cut into the stair, as a warning.",
     "The Korrath went back to their knapping yards. A good edge does not make itself.",
     "Brakka sent a blade down from Highshelf, with no message. From her, that is a long speech.",
     "The Korrath cut a new step in the Goat Stair, and it is called the Runner's Step."},
    {"The Yilwe do not speak of you. From them, that is loud.",
     "Greenroof closed over the jungle paths again, as quiet as before.",
     "A Yilwe child left a feather charm at the Meeting Stone, and ran before anyone could thank her.",
     "In Greenroof they planted a fig for you. It will be a hundred years before it is worth climbing."},
    {"The Dhunna tell the story of the mountain, and you are the villain of it.",
     "The herds moved with the season, and the Dhunna with them.",
     "Grandfather Ruun tells your story at the Ring. You are taller in it every year.",
     "At the Longgrass Ring the lead duck-bill wears a second bell now, and it has your name."},
    {"The singers of Steamhollow left your name out of the song.",
     "The Vesh sang the tally of the year, and there was a verse for the mountain.",
     "Nehal added one line to the oldest song. He says it will last longer than the stone.",
     "The Vesh teach the Opening Song to their children now, and tell them who sang it last."},
    {"The Ashen scattered into the ash fields. Some of them still curse the runner.",
     "The Ashen washed their brows and went home, those who had homes.",
     "Some of the Ashen stayed at Cinder Court, to keep the gate for whoever comes next.",
     "The Ashen who stayed call themselves Sluice-wardens now. They ask every traveller for news of you."},
};

// Companion lines are keyed by KD_N_ constant rather than by position, so the rows need no order;
// each of the seven persons appears once.
const EpilogueCompanion kd_epilogue_companions[KD_EPILOGUE_COMPANIONS] = {
    {KD_N_SESH_ILA, "Sesh-Ila went home at last, and found she had more to tell than to hear."},
    {KD_N_TAVI, "Tavi saw the temple, and the Sluice, and says the lake is still the better sight."},
    {KD_N_ORRUN, "Orrun was asked what happened under the mountain. \"We went in,\" he said. \"Then we came out.\""},
    {KD_N_KIRI, "Kiri told Lio everything. Lio has told everyone else."},
    {KD_N_MADDEK, "Maddek tells how he walked under a mountain. He does not mention that his eyes were shut."},
    {KD_N_PELL, "Pell reached the Meeting Stone a full hundred paces ahead of you, and will never let you forget it."},
    {KD_N_HESK, "Hesk set his axe down at the gate of Cinder Court, and took up a mason's maul instead."},
};

// Irrek's closing line, one for each case the names give: spared, or gone before the Sluice
// turned.
const char *const kd_epilogue_irrek_spared =
    "Irrek watched the Sluice turn. He keeps the gauges now, the ones that can be mended. He does not sing.";
const char *const kd_epilogue_irrek_gone =
    "Irrek was not there to see the Sluice turn. Dreska carved his mask anyway, and hung it facing the mountain.";
// A closing line that names no people, companion or Irrek.
const char *const kd_epilogue_none = "The valley goes on, and remembers you.";

// One row per Sluice key, matching the journal's river, sky and root sockets: the key item, the
// socket object it is set into, the flag for holding it, the flag for having set it, and the line
// shown when it goes in.
const SluiceKey kd_sluice_keys[KD_SLUICE_KEYS] = {
    {KD_I_KEY_RIVER, KD_O_SOCKET_RIVER, KD_F_HELD_RIVER, KD_F_SOCK_RIVER,
     "The River Key slides home. Water you cannot see begins to run."},
    {KD_I_KEY_SKY, KD_O_SOCKET_SKY, KD_F_HELD_SKY, KD_F_SOCK_SKY,
     "The Sky Key clicks into the ring of stars. The air above you stirs."},
    {KD_I_KEY_ROOT, KD_O_SOCKET_ROOT, KD_F_HELD_ROOT, KD_F_SOCK_ROOT,
     "The Root Key bites into the stone like a root into soil. The floor hums."},
};

// Fuller wordings of journal lines, each tied to a quest, a stage and a flag; stage s matches
// stage_text[s - 1], so {KD_Q_MAIN, 2, KD_F_KNOW_GAUGE} rewords the line about Nehal and the three
// keys and adds what Ibbe's tablets say. Two rows share KD_F_KNOW_GAUGE, and the stage 4 row with
// KD_F_ROUTE_SINGERS adds where the Singers' Way begins and how it is opened.
const JournalNote kd_journal_notes[] = {
    {KD_Q_MAIN, 2, KD_F_KNOW_GAUGE,
     "Nehal the Song-keeper says the Wardstones were gauges, not locks, and Ibbe's tablets say the same: they "
     "measured the mountain's fire, and the Sluice under Kesh-Tor sends it out to the rift or down into the "
     "deep. It needs three keys: the River Key in the Drowned Temple on the lake isle, the Sky Key at the top "
     "of the Sky Stair on the mesa, and the Root Key in the Rootbound Vault in the south-west jungle."},
    {KD_Q_MAIN, 3, KD_F_KNOW_GAUGE,
     "I hold all three Sluice Keys. Nehal must hear of it. The tablets say what the Sluice does: out to the "
     "rift, or down into the deep."},
    {KD_Q_MAIN, 4, KD_F_ROUTE_SINGERS,
     "Nehal taught me the Opening Song. The Ashen hold Cinder Court, the forecourt of the Sluice. I can fight "
     "through, find someone at the court who will open the gate, or take the Singers' Way: far east in "
     "Steamhollow, past the vents, a cracked wall hides the stair down to the great hall. A maul or Shatter "
     "opens it."},
};
// Taken from the array's size, so the count follows the rows as notes are added or removed.
const int kd_journal_note_count = (int)(sizeof kd_journal_notes / sizeof kd_journal_notes[0]);
