#include "kd_test_util.h"
#include <cstdio>
#include <sys/wait.h>

std::string kd_shell_quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

RunResult kd_run_game(const std::vector<std::string> &args, bool keep_err) {
    return kd_run_program(KD_GAME_EXE, args, keep_err);
}

RunResult kd_run_program(const std::string &exe, const std::vector<std::string> &args, bool keep_err) {
    std::string cmd = kd_shell_quote(exe);
    for (const auto &a : args) cmd += " " + kd_shell_quote(a);
    cmd += keep_err ? " 2>&1" : " 2>/dev/null";
    RunResult r{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
