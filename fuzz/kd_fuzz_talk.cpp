// The conversation script reader under libFuzzer, its first inputs the
// valley's own scripts: whatever the bytes, the reader either refuses them
// with one line "fuzz.talk:LINE: what", the line within the file, or gives
// back a script whose generated source is sound C++ text (every literal
// closed and escaped, nothing of the script outside a literal but names and
// numbers, every number within its table field). Anything else stops the run
// with the input kept.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "kd_talkc.h"

namespace {

const char *const kFile = "fuzz.talk";

[[noreturn]] void fail(const char *what, const std::string &detail) {
    fprintf(stderr, "talk fuzz: %s: %s\n", what, detail.c_str());
    abort();
}

// "fuzz.talk:N: what" on one line, N within the file's lines.
void check_refusal(const std::string &err, const uint8_t *data, size_t size) {
    std::string head = std::string(kFile) + ":";
    if (err.compare(0, head.size(), head) != 0) fail("a refusal without the file", err);
    size_t at = head.size(), digits = 0;
    long line = 0;
    while (at < err.size() && err[at] >= '0' && err[at] <= '9' && digits < 9)
        line = line * 10 + (err[at++] - '0'), digits++;
    if (digits == 0 || err.compare(at, 2, ": ") != 0 || err.size() == at + 2) fail("a refusal without its line", err);
    long lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    if (line < 1 || line > lines) fail("a refusal at a line the file does not have", err);
    if (err.find('\n') != std::string::npos) fail("a refusal of more than one line", err);
    if (err.compare(at + 2, 19, "the compiler failed") == 0) fail("the reader broke on its input", err);
}

// Whether a number written into a (int16_t)(...) or (uint16_t)(...) field fits it.
void check_field(const std::string &line, size_t at, long lo, long hi) {
    size_t close = line.find(')', at);
    if (close == std::string::npos) fail("a field without its end", line);
    std::string v = line.substr(at, close - at);
    if (v.empty()) fail("an empty field", line);
    if (!(v[0] == '-' || (v[0] >= '0' && v[0] <= '9'))) return;  // a name: the C++ compiler checks it
    if (v.size() > 1 && (v[0] == '0' || (v[0] == '-' && v[1] == '0'))) fail("a number C++ would read as octal", v);
    char *end = nullptr;
    long n = strtol(v.c_str(), &end, 10);
    if (*end || n < lo || n > hi) fail("a number that does not fit its field", v);
}

// The generated source, line by line: literals closed on their line with
// only known escapes and no control bytes; outside them nothing but C++
// names, numbers and punctuation, and every number within its field.
void check_source(const std::string &src) {
    static const std::string i16 = "(int16_t)(", u16 = "(uint16_t)(";
    size_t at = 0;
    while (at < src.size()) {
        size_t nl = src.find('\n', at);
        if (nl == std::string::npos) fail("the source does not end its last line", src.substr(at, 60));
        std::string line = src.substr(at, nl - at);
        at = nl + 1;
        if (line.compare(0, 2, "//") == 0) continue;
        if (line.compare(0, 10, "#include <") == 0) continue;
        bool in = false;
        for (size_t i = 0; i < line.size(); i++) {
            unsigned char c = (unsigned char)line[i];
            if (c < 0x20 || c == 0x7f) fail("a control byte in the source", line);
            if (in) {
                if (c == '"') in = false;
                else if (c == '\\') {
                    if (i + 1 >= line.size() || !strchr("n\\\"", line[i + 1])) fail("an unknown escape", line);
                    i++;
                }
                continue;
            }
            if (c == '"') {
                in = true;
                continue;
            }
            if (c >= 0x80 || strchr("@|'`$?\\", c)) fail("a script's text outside a literal", line);
            if (line.compare(i, i16.size(), i16) == 0) check_field(line, i + i16.size(), -32768, 32767);
            if (line.compare(i, u16.size(), u16) == 0) check_field(line, i + u16.size(), 0, 1023);
        }
        if (in) fail("a literal left open at the end of its line", line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    talkc::Script s;
    std::string err;
    const char *text = (const char *)data;
    if (!kd_talkc_parse(kFile, nullptr, text, size, &s, &err)) {
        check_refusal(err, data, size);
        return 0;
    }
    if (!err.empty()) fail("a script read with a refusal beside it", err);
    if (s.key.empty() || s.nodes.empty()) fail("a script without a key or nodes", s.key);
    for (const talkc::Node &n : s.nodes) {
        if (!n.has_text || n.text.empty()) fail("a node without text", n.keys);
        if (n.text.size() > 999 || n.else_text.size() > 999) fail("a text longer than a reply may show", n.keys);
        if (n.conds.size() > 4 || n.acts.size() > 6) fail("a node with too many conditions or actions", n.keys);
    }
    std::string src = kd_talkc_emit({s});
    check_source(src);
    return 0;
}
