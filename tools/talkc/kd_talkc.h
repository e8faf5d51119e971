// The conversation script compiler as a library: one script read from a
// buffer into nodes, and the C++ tables written from all of them. The reader
// never exits and lets no exception out: a malformed script comes back as one
// line "file:line: what", so the build, the tests and the fuzzer all see the
// same message.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace talkc {

struct Cond {
    std::string kind, op = "0", a = "0", b = "0";
    int line = 0;
};

struct Act {
    std::string kind, a = "0", b = "0", text;
    int line = 0;
};

// Where a joined text's piece from one line starts, so a fault in the text
// is reported at the line that holds it.
struct Piece {
    size_t at;
    int line;
};

struct Node {
    std::string keys, text, else_text, hidden = "0";
    bool has_text = false, has_else = false, has_hidden = false;
    std::vector<Cond> conds;
    std::vector<Act> acts;
    std::vector<Piece> text_pieces, else_pieces;
    int line = 0;
};

struct Script {
    std::string key, file;
    std::vector<Node> nodes;
};

// A script is a page or two of text; anything larger is not one.
constexpr size_t kFileMax = 1 << 20;

}  // namespace talkc

// Reads one script of `size` bytes that came from `file` (the name used in
// messages and in the generated #line marks). When `key` is not null the
// script's key must be it. True with the script in *out; false with the one
// line "file:line: what" in *err.
bool kd_talkc_parse(const std::string &file, const char *key, const char *data, size_t size, talkc::Script *out,
                    std::string *err);
// Reads a script file whole: only a regular file no larger than kFileMax, so
// that a pipe or a device never keeps the build waiting. False with
// "file:1: what" in *err.
bool kd_talkc_read_file(const std::string &path, std::string *data, std::string *err);
// The generated C++ source of every script's tables.
std::string kd_talkc_emit(const std::vector<talkc::Script> &scripts);
