/*
 * Runs a program through the shell and collects its output, and matches strings against a small
 * pattern language. Each argument is single-quoted before popen, and the exit code comes from
 * pclose's status. Matching recurses one pattern token at a time and backtracks only for {*}.
 */
#include "kd_test_util.h"
#include <cctype>
#include <cstdio>
#include <sys/wait.h>

std::string kd_shell_quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        // A quote ends the quoted run, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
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
    // A run ended by a signal gives -1, the same as a failed popen.
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

namespace {

bool shape_at(const char *s, const char *p) {
    if (!*p) return !*s;
    // Braces around any other letter fall through to literal matching.
    if (p[0] == '{' && p[1] && p[2] == '}') {
        const char *rest = p + 3;
        switch (p[1]) {
        case 'd': return isdigit((unsigned char)*s) && shape_at(s + 1, rest);
        case 'i':
            if (*s == '-') s++;
            [[fallthrough]];
        case 'n': {
            if (!isdigit((unsigned char)*s)) return false;
            while (isdigit((unsigned char)*s)) s++;
            return shape_at(s, rest);
        }
        case '*':
            if (!*s) return false;
            // {*} tries the shortest run first, one character, then lengthens it until the rest
            // matches or the string ends.
            for (const char *t = s + 1;; t++) {
                if (shape_at(t, rest)) return true;
                if (!*t) return false;
            }
        default: break;
        }
    }
    return *s == *p && shape_at(s + 1, p + 1);
}

}  // namespace

bool kd_shape_match(const std::string &s, const std::string &shape) { return shape_at(s.c_str(), shape.c_str()); }
