// Playing a journey again without a window: every command at full speed,
// each save point checked on the way, the journey's last state line printed.
#include "kd_replay_run.h"
#include "persist/kd_journey.h"
#include "verify/kd_soak.h"
#include <cstdio>
#include <cstring>

namespace {

void print_line(const char *line, void *) {
    fputs(line, stdout);
    fputc('\n', stdout);
}

}  // namespace

int kd_replay_run(const char *path) {
    KdJourney j;
    char err[160];
    if (!kd_journey_read_file(path, &j, err, sizeof err)) {
        fprintf(stdout, "replay: %s: %s\n", path ? path : "", err);
        return 1;
    }
    // A soak run's failure is played again by the soak itself, from its seed.
    if (j.soak) {
        int r = kd_soak_run(j.soak_seed, j.soak_actions, print_line, nullptr);
        fputs(r ? "SOAK FAILED\n" : "SOAK PASSED\n", stdout);
        kd_journey_free(&j);
        return r ? 1 : 0;
    }
    KdReplay r;
    if (!kd_replay_start(&r, &j)) {
        fputs("replay: could not create the game (out of memory or broken data tables)\n", stdout);
        kd_journey_free(&j);
        return 1;
    }
    int step = KD_REPLAY_STEP;
    while (step == KD_REPLAY_STEP) step = kd_replay_step(&r);
    bool ok = step == KD_REPLAY_DONE && kd_replay_end_ok(&r);
    char line[KD_JOURNEY_DUMP_MAX];
    kd_journey_dump_line(r.g, line, sizeof line);
    if (ok && j.ended && !j.rec->partial && strcmp(line, j.dump) != 0) ok = false;
    printf("%s\n", line);
    if (ok) {
        printf("replay: %u actions, %u save points agree%s\n", r.actions, r.saves,
               j.rec->partial ? "; the recording is partial and stops here" : (j.ended ? ", and the end agrees" : ""));
    } else {
        printf("replay: %s\n", r.why[0] ? r.why : "the journey's last state line is not the line replayed");
    }
    kd_replay_stop(&r);
    kd_journey_free(&j);
    fflush(stdout);
    return ok ? 0 : 1;
}
