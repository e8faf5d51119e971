// The conversation script compiler: reads the writers' .talk files and writes
// one C++ source of static TalkScript tables. A line it cannot read stops the
// build with "file:line: what"; names are turned into the game's constants and
// carried under #line marks, so a misspelt item or flag fails to compile at
// the script's own line. The format is described in docs/DIALOGUE.md.
//
//   kd_talkc OUT.cpp FILE.talk...
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Cond {
    std::string kind, op = "0", a = "0", b = "0";
    int line = 0;
};

struct Act {
    std::string kind, a = "0", b = "0", text;
    int line = 0;
};

struct Node {
    std::string keys, text, else_text, hidden = "0";
    bool has_text = false, has_else = false;
    std::vector<Cond> conds;
    std::vector<Act> acts;
    int line = 0;
};

struct Script {
    std::string key, file;
    std::vector<Node> nodes;
};

std::string g_file;
int g_line = 0;

[[noreturn]] void fail(const std::string &what) {
    fprintf(stderr, "%s:%d: %s\n", g_file.c_str(), g_line, what.c_str());
    exit(1);
}

std::vector<std::string> words_of(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool is_number(const std::string &s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); i++)
        if (!isdigit((unsigned char)s[i])) return false;
    return true;
}

bool is_name(const std::string &s) {
    if (s.empty() || !isalpha((unsigned char)s[0])) return false;
    for (char c : s)
        if (!isalnum((unsigned char)c) && c != '_') return false;
    return true;
}

std::string number(const std::string &s, const char *what) {
    if (!is_number(s)) fail(std::string("expected a number for ") + what + ", found '" + s + "'");
    return s[0] == '+' ? s.substr(1) : s;
}

// A name as the tables write it, or a plain number.
std::string constant(const char *prefix, const std::string &s, const char *what) {
    if (is_number(s)) return number(s, what);
    if (!is_name(s)) fail(std::string("expected a ") + what + ", found '" + s + "'");
    std::string up = prefix;
    for (char c : s) up += (char)toupper((unsigned char)c);
    return up;
}

std::string op_of(const std::string &s) {
    static const char *ops[] = {"=", "!=", ">=", "<=", ">", "<"};
    for (int i = 0; i < 6; i++)
        if (s == ops[i]) return std::to_string(i);
    fail("expected a comparison (= != >= <= > <), found '" + s + "'");
}

void need(const std::vector<std::string> &w, size_t n, const char *form) {
    if (w.size() != n) fail(std::string("expected '") + form + "'");
}

Cond parse_cond(std::vector<std::string> w) {
    Cond c;
    c.line = g_line;
    bool neg = !w.empty() && w[0] == "not";
    if (neg) w.erase(w.begin());
    if (w.empty()) fail("empty condition");
    const std::string &k = w[0];
    if (k == "flag") {
        need(w, 2, "if [not] flag FLAG");
        c.kind = neg ? "KD_CND_NOT_FLAG" : "KD_CND_FLAG";
        c.a = constant("KD_F_", w[1], "flag");
        return c;
    }
    if (k == "in_party") {
        need(w, 2, "if [not] in_party PERSON");
        c.kind = neg ? "KD_CND_NOT_IN_PARTY" : "KD_CND_IN_PARTY";
        c.a = constant("KD_N_", w[1], "person");
        return c;
    }
    if (neg) fail("only 'flag' and 'in_party' take 'not'");
    struct Compared {
        const char *word, *kind, *prefix, *what;
    };
    static const Compared compared[] = {
        {"quest", "KD_CND_QUEST", "KD_Q_", "quest"},
        {"counter", "KD_CND_COUNTER", "KD_K_", "counter"},
        {"reputation", "KD_CND_REPUTATION", "KD_P_", "people"},
    };
    for (const Compared &m : compared) {
        if (k != m.word) continue;
        need(w, 4, (std::string("if ") + m.word + " NAME OP N").c_str());
        c.kind = m.kind;
        c.a = constant(m.prefix, w[1], m.what);
        c.op = op_of(w[2]);
        c.b = number(w[3], "the value");
        return c;
    }
    if (k == "level" || k == "party") {
        need(w, 3, "if level|party OP N");
        c.kind = k == "level" ? "KD_CND_LEVEL" : "KD_CND_PARTY_SIZE";
        c.op = op_of(w[1]);
        c.b = number(w[2], "the value");
        return c;
    }
    if (k == "has") {
        if (w.size() != 2 && w.size() != 3) fail("expected 'if has ITEM [N]'");
        c.kind = "KD_CND_HAS_ITEM";
        c.a = constant("KD_I_", w[1], "item");
        c.b = w.size() == 3 ? number(w[2], "the count") : "1";
        return c;
    }
    if (k == "caller") {
        need(w, 1, "if caller");
        c.kind = "KD_CND_CALLER";
        return c;
    }
    if (k == "time") {
        need(w, 2, "if time dawn|day|dusk|night");
        static const char *blocks[] = {"dawn", "day", "dusk", "night"};
        c.kind = "KD_CND_TIME_BLOCK";
        for (int i = 0; i < 4; i++)
            if (w[1] == blocks[i]) c.b = std::to_string(i);
        if (c.b == "0" && w[1] != "dawn") fail("unknown time block '" + w[1] + "'");
        return c;
    }
    if (k == "knows_rite" || k == "knows_recipe") {
        need(w, 2, "if knows_rite RITE / if knows_recipe RECIPE");
        c.kind = k == "knows_rite" ? "KD_CND_KNOWS_RITE" : "KD_CND_KNOWS_RECIPE";
        c.a = constant(k == "knows_rite" ? "KD_RITE_" : "KD_RC_", w[1], k == "knows_rite" ? "rite" : "recipe");
        return c;
    }
    fail("unknown condition '" + k + "'");
}

Act parse_act(const std::vector<std::string> &w) {
    Act a;
    a.line = g_line;
    if (w.empty()) fail("empty action");
    const std::string &k = w[0];
    struct Bare {
        const char *word, *kind;
    };
    static const Bare bare[] = {
        {"make_caller", "KD_ACT_MAKE_CALLER"}, {"join", "KD_ACT_JOIN"}, {"leave", "KD_ACT_LEAVE"},
        {"barter", "KD_ACT_BARTER"},           {"heal", "KD_ACT_HEAL"}, {"hearth", "KD_ACT_HEARTH"},
        {"hostile", "KD_ACT_HOSTILE"},         {"end", "KD_ACT_END"},
    };
    for (const Bare &b : bare) {
        if (k != b.word) continue;
        need(w, 1, (std::string("do ") + b.word).c_str());
        a.kind = b.kind;
        return a;
    }
    struct Named {
        const char *word, *kind, *prefix, *what;
        bool count;
    };
    static const Named named[] = {
        {"set", "KD_ACT_SET_FLAG", "KD_F_", "flag", false},
        {"clear", "KD_ACT_CLEAR_FLAG", "KD_F_", "flag", false},
        {"teach_rite", "KD_ACT_TEACH_RITE", "KD_RITE_", "rite", false},
        {"teach_recipe", "KD_ACT_TEACH_RECIPE", "KD_RC_", "recipe", false},
        {"quest", "KD_ACT_QUEST", "KD_Q_", "quest", true},
        {"counter", "KD_ACT_COUNTER", "KD_K_", "counter", true},
        {"give", "KD_ACT_GIVE", "KD_I_", "item", true},
        {"take", "KD_ACT_TAKE", "KD_I_", "item", true},
        {"reputation", "KD_ACT_REPUTATION", "KD_P_", "people", true},
    };
    for (const Named &n : named) {
        if (k != n.word) continue;
        need(w, n.count ? 3 : 2, (std::string("do ") + n.word + (n.count ? " NAME N" : " NAME")).c_str());
        a.kind = n.kind;
        a.a = constant(n.prefix, w[1], n.what);
        if (n.count) a.b = number(w[2], "the amount");
        return a;
    }
    if (k == "xp") {
        need(w, 2, "do xp N");
        a.kind = "KD_ACT_XP";
        a.b = number(w[1], "the experience");
        return a;
    }
    if (k == "goto") {
        need(w, 2, "do goto WORD");
        a.kind = "KD_ACT_GOTO";
        a.text = w[1];
        return a;
    }
    if (k == "reveal") {
        if (w.size() != 3 && w.size() != 4) fail("expected 'do reveal X Y [R]'");
        long x = strtol(number(w[1], "x").c_str(), nullptr, 10);
        long y = strtol(number(w[2], "y").c_str(), nullptr, 10);
        long r = w.size() == 4 ? strtol(number(w[3], "the radius").c_str(), nullptr, 10) : 0;
        if (x < 0 || x > 255 || y < 0 || r < 0 || r > 127) fail("reveal: x 0..255, y 0 or more, radius 0..127");
        a.kind = "KD_ACT_REVEAL";
        a.a = std::to_string(x | (r << 8));
        a.b = std::to_string(y);
        return a;
    }
    fail("unknown action '" + k + "'");
}

// Appends a text line: "say" and "else" continue with a space, "line" with a newline.
void append(std::string *dst, bool *has, const std::string &text, bool newline) {
    if (*has && !dst->empty()) *dst += newline ? "\n" : " ";
    *dst += text;
    *has = true;
}

void check_text(const std::string &t) {
    if (t.size() > 999) fail("the text is longer than 999 characters");
    if (t.find('"') != std::string::npos) fail("texts hold no double quotes: use '");
    if (t.find('\t') != std::string::npos) fail("texts hold no tabs");
    size_t at = 0;
    while ((at = t.find('{', at)) != std::string::npos) {
        size_t close = t.find('}', at);
        size_t next = t.find('{', at + 1);
        if (close == std::string::npos || (next != std::string::npos && next < close)) fail("unclosed brace");
        std::string inner = t.substr(at + 1, close - at - 1);
        size_t bar = inner.find('|');
        std::string shown = bar == std::string::npos ? inner : inner.substr(0, bar);
        std::string asked = bar == std::string::npos ? inner : inner.substr(bar + 1);
        if (shown.empty() || shown.size() > 23 || asked.empty() || asked.size() > 19)
            fail("askable word too long or empty: {" + inner + "}");
        at = close + 1;
    }
    if (t.find('}') != std::string::npos && t.find('{') == std::string::npos) fail("a closing brace without an opening one");
}

Script parse(const std::string &path) {
    std::ifstream in(path);
    g_file = path;
    g_line = 0;
    if (!in) fail("cannot read the file");
    Script s;
    s.file = path;
    Node *cur = nullptr;
    std::string raw;
    while (std::getline(in, raw)) {
        g_line++;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t lead = raw.find_first_not_of(' ');
        if (lead == std::string::npos || raw[lead] == '#') continue;
        if (raw.find('\t') != std::string::npos) fail("use spaces, not tabs");
        std::string body = raw.substr(lead);
        if (lead == 0) {
            if (body.compare(0, 7, "script ") == 0) {
                if (!s.key.empty()) fail("a second 'script' line");
                s.key = body.substr(7);
                if (!is_name(s.key)) fail("a script key is letters, digits and _");
                continue;
            }
            if (s.key.empty()) fail("the file starts with 'script KEY'");
            for (char c : body)
                if (!(isalnum((unsigned char)c) || c == '|' || c == '@' || c == '_' || c == '-' || c == '\''))
                    fail("a node starts with its keys at the left margin, such as 'job|keeper' (found '" + body + "')");
            s.nodes.push_back(Node{});
            cur = &s.nodes.back();
            cur->keys = body;
            cur->line = g_line;
            continue;
        }
        if (!cur) fail("an indented line before the first node");
        size_t sp = body.find(' ');
        std::string word = body.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : body.substr(body.find_first_not_of(' ', sp));
        if (word == "say" || word == "line") {
            if (rest.empty()) fail("'" + word + "' with no text");
            append(&cur->text, &cur->has_text, rest, word == "line");
        } else if (word == "else") {
            if (rest.empty()) fail("'else' with no text");
            append(&cur->else_text, &cur->has_else, rest, false);
        } else if (word == "hidden") {
            std::vector<std::string> w = words_of(rest);
            need(w, 1, "hidden FLAG");
            cur->hidden = constant("KD_F_", w[0], "flag");
        } else if (word == "if") {
            if (cur->conds.size() == 4) fail("a node has at most four conditions");
            cur->conds.push_back(parse_cond(words_of(rest)));
        } else if (word == "do") {
            if (cur->acts.size() == 6) fail("a node has at most six actions");
            cur->acts.push_back(parse_act(words_of(rest)));
        } else {
            fail("unknown line '" + word + "' (say, line, else, hidden, if, do)");
        }
    }
    if (s.key.empty()) fail("the file starts with 'script KEY'");
    for (Node &n : s.nodes) {
        g_line = n.line;
        if (!n.has_text) fail("the node '" + n.keys + "' has no text");
        check_text(n.text);
        check_text(n.else_text);
        bool takes = false;
        for (const Act &a : n.acts) takes = takes || a.kind == "KD_ACT_TAKE";
        if (takes && !n.has_else) fail("the node '" + n.keys + "' takes something but has no 'else' line");
    }
    if (s.nodes.empty()) fail("the script has no nodes");
    return s;
}

std::string quoted(const std::string &s, bool has) {
    if (!has) return "nullptr";
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out + "\"";
}

void emit(FILE *f, const std::vector<Script> &scripts) {
    fprintf(f, "// Made by kd_talkc from the .talk files; edit those, not this.\n");
    fprintf(f, "#include \"content/kd_talk_data.h\"\n#include \"content/kd_talk_names.h\"\n#include <cstring>\n\n");
    for (const Script &s : scripts) {
        fprintf(f, "static const TalkNode talk_nodes_%s[] = {\n", s.key.c_str());
        for (const Node &n : s.nodes) {
            fprintf(f, "#line %d \"%s\"\n", n.line, s.file.c_str());
            fprintf(f, "    {%s, %s, %s, (uint16_t)(%s),\n", quoted(n.keys, true).c_str(), quoted(n.text, true).c_str(),
                    quoted(n.else_text, n.has_else).c_str(), n.hidden.c_str());
            fprintf(f, "     {");
            for (const Cond &c : n.conds) {
                fprintf(f, "\n#line %d \"%s\"\n      {%s, %s, (int16_t)(%s), (int16_t)(%s)},", c.line, s.file.c_str(),
                        c.kind.c_str(), c.op.c_str(), c.a.c_str(), c.b.c_str());
            }
            fprintf(f, "},\n     {");
            for (const Act &a : n.acts) {
                fprintf(f, "\n#line %d \"%s\"\n      {%s, (int16_t)(%s), (int16_t)(%s), %s},", a.line, s.file.c_str(),
                        a.kind.c_str(), a.a.c_str(), a.b.c_str(), quoted(a.text, !a.text.empty()).c_str());
            }
            fprintf(f, "}},\n");
        }
        fprintf(f, "};\n");
        fprintf(f, "extern const TalkScript kd_talk_%s;\n", s.key.c_str());
        fprintf(f, "const TalkScript kd_talk_%s = {\"%s\", talk_nodes_%s, %zu};\n\n", s.key.c_str(), s.key.c_str(),
                s.key.c_str(), s.nodes.size());
    }
    fprintf(f, "const TalkScript *const kd_talk_scripts[] = {\n");
    for (const Script &s : scripts) fprintf(f, "    &kd_talk_%s,\n", s.key.c_str());
    fprintf(f, "    nullptr,\n};\nconst int kd_talk_script_count = %zu;\n", scripts.size());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: kd_talkc OUT.cpp FILE.talk...\n");
        return 2;
    }
    std::vector<Script> scripts;
    for (int i = 2; i < argc; i++) {
        scripts.push_back(parse(argv[i]));
        for (size_t j = 0; j + 1 < scripts.size(); j++)
            if (scripts[j].key == scripts.back().key) {
                g_line = 1;
                fail("the script key '" + scripts.back().key + "' is also used by " + scripts[j].file);
            }
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "kd_talkc: cannot write %s\n", tmp.c_str());
        return 1;
    }
    emit(f, scripts);
    if (fclose(f) != 0 || rename(tmp.c_str(), argv[1]) != 0) {
        fprintf(stderr, "kd_talkc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
