/*
 * Turns argv into LaunchOptions and picks the run mode from them. kd_cli_parse zeroes the options,
 * sets the defaults (seed 1, 1280 by 720), then reads plain flags and flag-value pairs, with
 * scan_int reading the numbers inside --time, --at and --size. kd_cli_mode takes the parse result
 * afterwards and ranks its modes by precedence. Text values stay pointers into argv, so argv must
 * outlive the options.
 */
#include "kd_cli.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kd_usage_text[] =
    "Ettermark Deep\n"
    "  --fullscreen (default: a maximised window; F11 toggles)\n"
    "  --windowed  --seed N  --mute  --software  --no-fonts  --save-dir DIR\n"
    "  --selftest   --soak N (random actions, invariants checked)\n"
    "  --shot FILE.bmp [--script \"TOKENS\"] [--size WxH] [--time HH:MM] [--at MAP:X,Y]\n"
    "  --mapshot FILE.bmp [--at MAP:X,Y]\n";

// strtol stops at the first non-digit, so "12ab" gives 12 and "ab" gives 0; values beyond int are
// clamped, e.g. "99999999999" becomes INT_MAX.
int kd_cli_int(const char *s) {
    if (!s) return 0;
    errno = 0;
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

uint32_t kd_cli_u32(const char *s) {
    if (!s) return 0;
    errno = 0;
    unsigned long v = strtoul(s, nullptr, 10);
    if (v > 0xffffffffUL) return 0xffffffffu;
    return (uint32_t)v;
}

// Reads a decimal int at *p like sscanf's %d (optional sign, at least one digit).
static bool scan_int(const char **p, int *out) {
    const char *s = *p;
    while (*s == ' ' || *s == '\t') s++;
    const char *start = s;
    if (*s == '+' || *s == '-') s++;
    // Requiring a digit after the optional sign refuses "" or "-x", which strtol would read as 0,
    // so a malformed field fails instead of parsing as zero.
    if (*s < '0' || *s > '9') return false;
    char *end = nullptr;
    long v = strtol(start, &end, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    *p = end;
    return true;
}

int kd_cli_time(const char *s) {
    if (!s) return -1;
    int hh, mm;
    const char *p = s;
    // Blanks before each number are skipped and text after the minutes is ignored, so " 7: 5x"
    // gives 7*60+5 = 425, while "24:00" fails the range test and gives -1.
    if (!scan_int(&p, &hh) || *p != ':') return -1;
    p++;
    if (!scan_int(&p, &mm)) return -1;
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59) return -1;
    return hh * 60 + mm;
}

bool kd_cli_at(const char *s, int *map, int *x, int *y) {
    if (!s) return false;
    const char *p = s;
    int a, b, c;
    if (!scan_int(&p, &a) || *p != ':') return false;
    p++;
    if (!scan_int(&p, &b) || *p != ',') return false;
    p++;
    // Only the shape is checked here; anything after Y is ignored, and the caller checks the map
    // and coordinates against the world.
    if (!scan_int(&p, &c)) return false;
    *map = a;
    *x = b;
    *y = c;
    return true;
}

static bool parse_size(const char *s, int *w, int *h) {
    const char *p = s;
    int a, b;
    if (!scan_int(&p, &a) || *p != 'x') return false;
    p++;
    if (!scan_int(&p, &b)) return false;
    // E.g. 1920x1080 passes, while 300x200 fails on its width and so fails the whole parse rather
    // than keeping the 1280x720 default.
    if (a < 320 || a > 7680 || b < 180 || b > 4320) return false;
    *w = a;
    *h = b;
    return true;
}

bool kd_cli_parse(int argc, char **argv, LaunchOptions *o) {
    // Zeroing first leaves every text option null and every flag false, so an option that was
    // never given reads as absent.
    memset(o, 0, sizeof *o);
    o->seed = 1;
    o->width = 1280;
    o->height = 720;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!a) return false;
        if (!strcmp(a, "--selftest")) o->selftest = true;
        else if (!strcmp(a, "--windowed")) o->windowed = true;
        else if (!strcmp(a, "--fullscreen")) o->fullscreen = true;
        else if (!strcmp(a, "--software")) o->software = true;
        else if (!strcmp(a, "--no-fonts")) o->no_fonts = true;
        else if (!strcmp(a, "--mute")) o->mute = true;
        else if (!strcmp(a, "--help") || !strcmp(a, "-h") || !strcmp(a, "/?")) o->help = true;
        else {
            static const char *const valued[] = {"--soak", "--seed", "--shot", "--script", "--sheet",
                                                 "--sheet-filter", "--sheet-page", "--save-dir", "--time",
                                                 "--at", "--mapshot", "--size", "--replay"};
            bool known = false;
            for (const char *v : valued)
                if (!strcmp(a, v)) known = true;
            // An unknown flag, or a valued flag given as the last argument, fails the parse, which
            // leads to the usage text and exit code 2.
            if (!known || i + 1 >= argc) return false;
            // The next argument is taken as the value whatever it is, so "--seed --mute" reads
            // "--mute" as a seed of 0.
            const char *v = argv[++i];
            if (!strcmp(a, "--soak")) o->soak = kd_cli_int(v);
            else if (!strcmp(a, "--seed")) o->seed = kd_cli_u32(v);
            else if (!strcmp(a, "--shot")) o->shot = v;
            else if (!strcmp(a, "--script")) o->script = v;
            else if (!strcmp(a, "--sheet")) {
                o->shot = v;
                o->sheet = true;
            } else if (!strcmp(a, "--sheet-filter")) o->sheet_filter = v;
            else if (!strcmp(a, "--sheet-page")) o->sheet_page = kd_cli_int(v);
            else if (!strcmp(a, "--save-dir")) o->save_dir = v;
            else if (!strcmp(a, "--time")) o->time = v;
            else if (!strcmp(a, "--at")) o->at = v;
            else if (!strcmp(a, "--mapshot")) o->mapshot = v;
            else if (!strcmp(a, "--replay")) o->replay = v;
            else if (!strcmp(a, "--size")) {
                if (!parse_size(v, &o->width, &o->height)) return false;
            }
        }
    }
    return true;
}

KdRunMode kd_cli_mode(bool parsed, const LaunchOptions *o) {
    if (!parsed || o->help) return KD_MODE_USAGE;
    // Precedence settles conflicts: "--soak 10 --selftest" runs the soak, and --mapshot wins over
    // --shot; a soak count of 0 or less does not count.
    if (o->soak > 0) return KD_MODE_SOAK;
    if (o->selftest) return KD_MODE_SELFTEST;
    // A replay is watched in the window when one is asked for, or drawn by a screen shot.
    if (o->replay && !o->shot && !o->mapshot && !o->windowed && !o->fullscreen) return KD_MODE_REPLAY;
    if (o->mapshot) return KD_MODE_MAPSHOT;
    if (o->shot) return KD_MODE_SHOT;
    return KD_MODE_PLAY;
}

// Only Windows gives a GUI program a console to attach to; elsewhere the
// output already goes wherever the shell sent it.
void kd_console_attach(void) {}
