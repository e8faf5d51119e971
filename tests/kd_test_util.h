// Helpers shared by the unit tests: running the real program and reading its output.
#pragma once
#include <string>
#include <vector>

struct RunResult {
    int code;
    std::string out;
};

// Runs the game executable with the given arguments (shell-quoted here) and
// captures standard output; standard error is dropped unless keep_err.
RunResult kd_run_game(const std::vector<std::string> &args, bool keep_err = false);
// The same for any program of the build (the script compiler, say).
RunResult kd_run_program(const std::string &exe, const std::vector<std::string> &args, bool keep_err = false);
std::string kd_shell_quote(const std::string &s);

// Whether a line has the given shape: "{d}" stands for one digit, "{n}" for
// one or more digits, "{i}" for a whole number that may be negative, "{*}"
// for one or more of any character; everything else must match exactly.
// (Lighter than <regex>, whose insides trip the compiler's warnings.)
bool kd_shape_match(const std::string &s, const std::string &shape);
