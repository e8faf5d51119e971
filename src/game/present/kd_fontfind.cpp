// Font files on Linux and other fontconfig systems. The font list is read from
// fontconfig; the distribution's folders and the user's font folders are then
// walked directly, so a font installed without updating fontconfig's cache is
// still found.
#include "kd_fontfind.h"
#include <fontconfig/fontconfig.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

enum { MAX_DEPTH = 8, PLACES = 5 };

const char *base_name(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Every font file of every place, read once per start and then forgotten:
// place 0 is fontconfig's list, the others the folders in their order.
struct Catalogue {
    bool read;
    std::vector<std::string> files[PLACES];
};

Catalogue cat;

void add(std::vector<std::string> &list, const char *path) {
    if (strlen(path) >= KD_FONT_PATH_MAX) return;  // cannot be named in full: not used
    list.emplace_back(path);
}

// A folder already walked, known by its device and inode: links that lead
// back up the tree (or into a sibling) are walked once, not round and round.
struct FolderId {
    dev_t dev;
    ino_t ino;
    bool open;  // being walked now: reaching it again is a loop
};

struct Walk {
    std::vector<std::string> *list;  // where files go; none only to look for loops
    std::vector<FolderId> seen;
    bool loop;
};

void walk(Walk &w, const char *dir, int depth) {
    if (depth > MAX_DEPTH) return;
    struct stat self;
    if (stat(dir, &self) != 0 || !S_ISDIR(self.st_mode)) return;
    for (const FolderId &f : w.seen)
        if (f.dev == self.st_dev && f.ino == self.st_ino) {
            if (f.open) w.loop = true;
            return;
        }
    size_t me = w.seen.size();
    w.seen.push_back(FolderId{self.st_dev, self.st_ino, true});
    DIR *d = opendir(dir);
    if (d) {
        char path[KD_FONT_PATH_MAX];
        while (struct dirent *ent = readdir(d)) {
            if (ent->d_name[0] == '.') continue;
            int n = snprintf(path, sizeof path, "%s/%s", dir, ent->d_name);
            if (n < 0 || n >= (int)sizeof path) continue;  // too long to open: skipped
            bool is_dir = ent->d_type == DT_DIR, is_file = ent->d_type == DT_REG;
            if (ent->d_type == DT_UNKNOWN || ent->d_type == DT_LNK) {
                struct stat st;
                if (stat(path, &st) != 0) continue;
                is_dir = S_ISDIR(st.st_mode);
                is_file = S_ISREG(st.st_mode);
            }
            if (is_dir) walk(w, path, depth + 1);
            else if (is_file && w.list) add(*w.list, path);
        }
        closedir(d);
    }
    w.seen[me].open = false;
}

// Fontconfig follows links without remembering where it has been: two links
// back to their own folder in ~/.fonts keep it scanning for minutes. Its
// folders are looked over first, and with a loop anywhere the system's list
// is not asked for; the folders walked below still find the fonts.
void read_fontconfig(std::vector<std::string> &list) {
    FcConfig *config = FcInitLoadConfig();
    if (!config) return;
    bool safe = true;
    if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
        while (FcChar8 *dir = FcStrListNext(dirs)) {
            Walk w = {nullptr, {}, false};
            walk(w, (const char *)dir, 0);
            if (w.loop) {
                fprintf(stderr, "fonts: links under %s lead round in a circle; fontconfig is not asked\n",
                        (const char *)dir);
                safe = false;
                break;
            }
        }
        FcStrListDone(dirs);
    }
    if (!safe || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return;
    }
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, (char *)nullptr);
    FcFontSet *set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
    if (set) {
        for (int i = 0; i < set->nfont; i++) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                add(list, (const char *)file);
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

void read_catalogue(void) {
    if (cat.read) return;
    cat.read = true;
    read_fontconfig(cat.files[0]);
    char folders[PLACES - 1][KD_FONT_PATH_MAX];
    int nf = kd_font_folders(folders, PLACES - 1);
    // One memory of folders for all places: a folder that two places reach
    // (a link from the user's fonts into the system's) is searched once.
    Walk w = {nullptr, {}, false};
    for (int f = 0; f < nf; f++) {
        w.list = &cat.files[f + 1];
        walk(w, folders[f], 0);
    }
}

}  // namespace

int kd_font_folders(char out[][KD_FONT_PATH_MAX], int max) {
    int n = 0;
    for (const char *f : {"/usr/share/fonts", "/usr/local/share/fonts"})
        if (n < max) snprintf(out[n++], KD_FONT_PATH_MAX, "%s", f);
    const char *home = getenv("HOME");
    if (!home || !*home) return n;
    for (const char *sub : {"/.local/share/fonts", "/.fonts"}) {
        if (n >= max) break;
        int len = snprintf(out[n], KD_FONT_PATH_MAX, "%s%s", home, sub);
        if (len < 0 || len >= KD_FONT_PATH_MAX) {
            fprintf(stderr, "fonts: the home folder's name is too long; %s is not searched\n", sub + 1);
            out[n][0] = 0;
            continue;
        }
        n++;
    }
    return n;
}

int kd_font_candidates(const char *const *names, int count, char out[][KD_FONT_PATH_MAX], int max) {
    read_catalogue();
    int n = 0;
    for (const std::vector<std::string> &place : cat.files)
        for (int k = 0; k < count; k++)
            for (const std::string &file : place) {
                if (n >= max) return n;
                if (strcmp(base_name(file.c_str()), names[k]) != 0) continue;
                bool dup = false;
                for (int j = 0; j < n; j++)
                    if (file == out[j]) dup = true;
                if (!dup) strcpy(out[n++], file.c_str());
                break;  // the first file of this name in this place
            }
    return n;
}

int kd_font_walk(const char *dir, char out[][KD_FONT_PATH_MAX], int max, bool *loop) {
    std::vector<std::string> list;
    Walk w = {&list, {}, false};
    walk(w, dir, 0);
    if (loop) *loop = w.loop;
    for (int i = 0; i < max && i < (int)list.size(); i++) snprintf(out[i], KD_FONT_PATH_MAX, "%s", list[i].c_str());
    return (int)list.size();
}

void kd_font_forget(void) {
    cat.read = false;
    for (std::vector<std::string> &place : cat.files) std::vector<std::string>().swap(place);
}
