// Finding a compiled conversation script by its key.
#include "content/kd_talk_data.h"
#include <cstring>

const TalkScript *kd_talk_script(const char *key) {
    if (!key) return nullptr;
    for (int i = 0; i < kd_talk_script_count; i++)
        if (kd_talk_scripts[i] && strcmp(kd_talk_scripts[i]->key, key) == 0) return kd_talk_scripts[i];
    return nullptr;
}
