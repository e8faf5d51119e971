// The conversation script compiler: reads the writers' .talk files and writes
// one C++ source of static TalkScript tables. A script it cannot read stops
// the build with "file:line: what". The reading and writing are the library
// in kd_talkc_parse.cpp; this is the program the build runs.
//
//   kd_talkc OUT.cpp FILE.talk...
#include <cstdio>
#include <string>
#include <vector>
#include "kd_talkc.h"

namespace {

// The key a script file must carry: its name without the folder and ".talk".
bool key_of(const std::string &path, std::string *key) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string ext = ".talk";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    *key = name.substr(0, name.size() - ext.size());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: kd_talkc OUT.cpp FILE.talk...\n");
        return 2;
    }
    std::vector<talkc::Script> scripts;
    for (int i = 2; i < argc; i++) {
        std::string path = argv[i], data, err, key;
        if (!kd_talkc_read_file(path, &data, &err)) {
            fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        if (!key_of(path, &key)) {
            fprintf(stderr, "%s:1: a script file is named KEY.talk, after the script's key\n", path.c_str());
            return 1;
        }
        talkc::Script s;
        if (!kd_talkc_parse(path, key.c_str(), data.data(), data.size(), &s, &err)) {
            fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        for (const talkc::Script &other : scripts)
            if (other.key == s.key) {
                fprintf(stderr, "%s:1: the script key '%s' is also used by %s\n", path.c_str(), s.key.c_str(),
                        other.file.c_str());
                return 1;
            }
        scripts.push_back(std::move(s));
    }
    std::string out = kd_talkc_emit(scripts);
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "kd_talkc: cannot write %s\n", tmp.c_str());
        return 1;
    }
    bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
    if (fclose(f) != 0 || !written || rename(tmp.c_str(), argv[1]) != 0) {
        fprintf(stderr, "kd_talkc: cannot write %s\n", argv[1]);
        remove(tmp.c_str());
        return 1;
    }
    return 0;
}
