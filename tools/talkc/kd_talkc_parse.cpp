// The conversation script compiler's reader and writer: a writer's .talk text
// becomes nodes, and the nodes become static TalkScript tables. Names are
// turned into the game's constants and carried under #line marks, so a
// misspelt item or flag fails to compile at the script's own line; everything
// else that is wrong stops here, with the file and the line. The format is
// described in docs/DIALOGUE.md.
#include "kd_talkc.h"
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace talkc;

namespace {

// The one way out of the reader: thrown by fail, caught by kd_talkc_parse.
struct Stop {
    // The message without the file name; kd_talkc_parse adds "file:line: " in front.
    std::string what;
    // The line the fault is told at: the current line for fail, or a chosen one for fail_at.
    int line;
};

// Carries the number of the line being read, so any check deep in the parse can stop with that
// line without it being passed down.
struct Reader {
    // Counts the lines read so far, so after the first line is taken it is that line's number,
    // starting at 1.
    int line = 0;

    // Throws instead of returning, so callers never need to check a result; the reader's functions
    // can end in fail with no return after it.
    [[noreturn]] void fail(const std::string &what) const { throw Stop{what, line}; }
    [[noreturn]] void fail_at(int at, const std::string &what) const { throw Stop{what, at}; }
};

// Splits on any run of whitespace, so "flag  met" and "flag met" give the same two words; an empty
// or all-blank string gives none.
std::vector<std::string> words_of(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// An optional sign and at least one digit: "+" alone and "" are not numbers, "-007" is.
bool is_number(const std::string &s) {
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); i++)
        if (!isdigit((unsigned char)s[i])) return false;
    return true;
}

// A letter first, then letters, digits and '_', the shape that can be upper-cased into a C++
// constant.
bool is_name(const std::string &s) {
    if (s.empty() || !isalpha((unsigned char)s[0])) return false;
    for (char c : s)
        if (!isalnum((unsigned char)c) && c != '_') return false;
    return true;
}

// A character a node's key may hold (an internal key adds its leading '@').
bool is_key_char(char c) { return isalnum((unsigned char)c) || c == '_' || c == '-' || c == '\''; }

// What is wrong with one key, or null: letters and the like, an '@' only in
// front of an internal key.
const char *key_fault(const std::string &k) {
    // "@" alone gives the same fault as "", since nothing follows the mark.
    if (k.empty()) return "an empty key";
    // Only the first character may be '@'; "a@b" is refused below.
    size_t from = k[0] == '@' ? 1 : 0;
    if (from == k.size()) return "an empty key";
    for (size_t i = from; i < k.size(); i++) {
        if (k[i] == '@') return "'@' only starts an internal key";
        if (!is_key_char(k[i])) return "a bad character";
    }
    return nullptr;
}

// The value of a written number that must lie in lo..hi, written back the
// way C++ reads it: "+5" is 5, and "010" is ten, not an octal eight.
std::string number(const Reader &r, const std::string &s, const char *what, long lo, long hi) {
    // Used in both messages, such as "1..1023" for a flag.
    std::string range = std::to_string(lo) + ".." + std::to_string(hi);
    if (!is_number(s)) r.fail(std::string("expected a number for ") + what + " " + range + ", found '" + s + "'");
    // Skips the sign, then the leading zeros: for "-007" first is 3, so only "7" is read, and the
    // sign is put back below to give -7; for "000" first is npos and the value is 0.
    size_t first = s.find_first_not_of('0', s.find_first_not_of("+-"));
    // Past the leading zeros, more than nine digits are out of every range here.
    bool huge = first != std::string::npos && s.size() - first > 9;
    // Nine digits reach at most 999999999, which a long holds on every platform, so strtol cannot
    // overflow here.
    long v = first == std::string::npos || huge ? 0 : strtol(s.c_str() + first, nullptr, 10);
    // "-0" becomes 0 and is written "0", not "-0".
    if (s[0] == '-') v = -v;
    if (huge || v < lo || v > hi) r.fail(std::string("expected ") + what + " " + range + ", found '" + s + "'");
    return std::to_string(v);
}

// A name as the tables write it, or a plain number in lo..hi.
std::string constant(const Reader &r, const char *prefix, const std::string &s, const char *what, long lo, long hi) {
    // Picks the article for messages: "an item", "a flag".
    std::string a = std::string(strchr("aeiou", what[0]) ? "an " : "a ") + what;
    if (is_number(s)) return number(r, s, (a + " number").c_str(), lo, hi);
    if (!is_name(s)) r.fail("expected " + a + ", found '" + s + "'");
    std::string up = prefix;
    // A name becomes prefix plus its upper-cased self: "herb_oil" as an item is KD_I_HERB_OIL,
    // left for the C++ compiler to find.
    for (char c : s) up += (char)toupper((unsigned char)c);
    return up;
}

// The story keeps 1024 flags, and flag 0 is none.
std::string flag(const Reader &r, const std::string &s) { return constant(r, "KD_F_", s, "flag", 1, 1023); }

// Every other table index goes into a signed 16-bit field, and 0 is none.
std::string index(const Reader &r, const char *prefix, const std::string &s, const char *what) {
    return constant(r, prefix, s, what, 1, 32767);
}

// The comparison's index in this list is what the tables store: "=" is 0, "<" is 5.
std::string op_of(const Reader &r, const std::string &s) {
    static const char *ops[] = {"=", "!=", ">=", "<=", ">", "<"};
    for (int i = 0; i < 6; i++)
        if (s == ops[i]) return std::to_string(i);
    r.fail("expected a comparison (= != >= <= > <), found '" + s + "'");
}

// Demands exactly n words; form is the expected shape, shown in the message.
void need(const Reader &r, const std::vector<std::string> &w, size_t n, const char *form) {
    if (w.size() != n) r.fail(std::string("expected '") + form + "'");
}

// Takes the words by value because a leading "not" is erased from them.
Cond parse_cond(const Reader &r, std::vector<std::string> w) {
    Cond c;
    c.line = r.line;
    // "not" is read off first, so "if not flag met" parses like "if flag met" with the negated
    // kind.
    bool neg = !w.empty() && w[0] == "not";
    if (neg) w.erase(w.begin());
    if (w.empty()) r.fail("empty condition");
    const std::string &k = w[0];
    if (k == "flag") {
        need(r, w, 2, "if [not] flag FLAG");
        c.kind = neg ? "KD_CND_NOT_FLAG" : "KD_CND_FLAG";
        c.a = flag(r, w[1]);
        return c;
    }
    if (k == "in_party") {
        need(r, w, 2, "if [not] in_party PERSON");
        c.kind = neg ? "KD_CND_NOT_IN_PARTY" : "KD_CND_IN_PARTY";
        c.a = index(r, "KD_N_", w[1], "person");
        return c;
    }
    // The conditions below have no negated kind.
    if (neg) r.fail("only 'flag' and 'in_party' take 'not'");
    struct Compared {
        const char *word, *kind, *prefix, *what;
        long lo, hi;
    };
    // Each row gives the word, its kind, the name prefix, the word used in messages and the range
    // of the compared number.
    static const Compared compared[] = {
        {"quest", "KD_CND_QUEST", "KD_Q_", "quest", 0, 255},
        {"counter", "KD_CND_COUNTER", "KD_K_", "counter", -32768, 32767},
        {"reputation", "KD_CND_REPUTATION", "KD_P_", "people", -32768, 32767},
    };
    for (const Compared &m : compared) {
        if (k != m.word) continue;
        need(r, w, 4, (std::string("if ") + m.word + " NAME OP N").c_str());
        c.kind = m.kind;
        c.a = index(r, m.prefix, w[1], m.what);
        c.op = op_of(r, w[2]);
        c.b = number(r, w[3], k == "quest" ? "the stage" : "the value", m.lo, m.hi);
        return c;
    }
    // These compare a number only, so a stays "0".
    if (k == "level" || k == "party") {
        need(r, w, 3, "if level|party OP N");
        c.kind = k == "level" ? "KD_CND_LEVEL" : "KD_CND_PARTY_SIZE";
        c.op = op_of(r, w[1]);
        c.b = number(r, w[2], "the value", -32768, 32767);
        return c;
    }
    if (k == "has") {
        if (w.size() != 2 && w.size() != 3) r.fail("expected 'if has ITEM [N]'");
        c.kind = "KD_CND_HAS_ITEM";
        c.a = index(r, "KD_I_", w[1], "item");
        c.b = w.size() == 3 ? number(r, w[2], "the count", 1, 32767) : "1";
        return c;
    }
    if (k == "caller") {
        need(r, w, 1, "if caller");
        c.kind = "KD_CND_CALLER";
        return c;
    }
    if (k == "time") {
        need(r, w, 2, "if time dawn|day|dusk|night");
        // The block's index is stored in b; "dawn" is 0, the same as b's default.
        static const char *blocks[] = {"dawn", "day", "dusk", "night"};
        c.kind = "KD_CND_TIME_BLOCK";
        for (int i = 0; i < 4; i++)
            if (w[1] == blocks[i]) c.b = std::to_string(i);
        // An unknown word also leaves b at "0", so "0" is only accepted when the word really was
        // "dawn".
        if (c.b == "0" && w[1] != "dawn") r.fail("unknown time block '" + w[1] + "'");
        return c;
    }
    if (k == "knows_rite" || k == "knows_recipe") {
        need(r, w, 2, "if knows_rite RITE / if knows_recipe RECIPE");
        c.kind = k == "knows_rite" ? "KD_CND_KNOWS_RITE" : "KD_CND_KNOWS_RECIPE";
        c.a = k == "knows_rite" ? index(r, "KD_RITE_", w[1], "rite") : index(r, "KD_RC_", w[1], "recipe");
        return c;
    }
    r.fail("unknown condition '" + k + "'");
}

Act parse_act(const Reader &r, const std::vector<std::string> &w) {
    Act a;
    a.line = r.line;
    if (w.empty()) r.fail("empty action");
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
        need(r, w, 1, (std::string("do ") + b.word).c_str());
        a.kind = b.kind;
        return a;
    }
    struct Named {
        const char *word, *kind, *prefix, *what;
        bool count;
        const char *amount;
        long lo, hi;
    };
    // A row with count false takes only a name; its lo and hi are then never read.
    static const Named named[] = {
        {"set", "KD_ACT_SET_FLAG", "KD_F_", "flag", false, nullptr, 0, 0},
        {"clear", "KD_ACT_CLEAR_FLAG", "KD_F_", "flag", false, nullptr, 0, 0},
        {"teach_rite", "KD_ACT_TEACH_RITE", "KD_RITE_", "rite", false, nullptr, 0, 0},
        {"teach_recipe", "KD_ACT_TEACH_RECIPE", "KD_RC_", "recipe", false, nullptr, 0, 0},
        {"quest", "KD_ACT_QUEST", "KD_Q_", "quest", true, "the stage", 0, 255},
        {"counter", "KD_ACT_COUNTER", "KD_K_", "counter", true, "the amount", -32768, 32767},
        {"give", "KD_ACT_GIVE", "KD_I_", "item", true, "the amount", 1, 32767},
        {"take", "KD_ACT_TAKE", "KD_I_", "item", true, "the amount", 1, 32767},
        {"reputation", "KD_ACT_REPUTATION", "KD_P_", "people", true, "the amount", -32768, 32767},
    };
    for (const Named &n : named) {
        if (k != n.word) continue;
        // Two words for a bare name, three with a number: "do give bread 2".
        need(r, w, n.count ? 3 : 2, (std::string("do ") + n.word + (n.count ? " NAME N" : " NAME")).c_str());
        a.kind = n.kind;
        // Flags go through flag so their range is 1..1023; all other names through index.
        a.a = !strcmp(n.what, "flag") ? flag(r, w[1]) : index(r, n.prefix, w[1], n.what);
        if (n.count) a.b = number(r, w[2], n.amount, n.lo, n.hi);
        return a;
    }
    if (k == "xp") {
        need(r, w, 2, "do xp N");
        a.kind = "KD_ACT_XP";
        a.b = number(r, w[1], "the experience", 0, 32767);
        return a;
    }
    if (k == "goto") {
        // The target is written into the generated source as it stands.
        if (w.size() != 2 || key_fault(w[1])) r.fail("'do goto' names one key, such as 'do goto @ruins'");
        a.kind = "KD_ACT_GOTO";
        a.text = w[1];
        return a;
    }
    if (k == "reveal") {
        const char *form = "reveal: x 0..255, y 0..255, radius 0..127 ('do reveal X Y [R]')";
        if (w.size() != 3 && w.size() != 4) r.fail(form);
        for (size_t i = 1; i < w.size(); i++)
            if (!is_number(w[i])) r.fail(form);
        // Runs number on a copy of the reader so its own message is dropped and every fault in the
        // three values gives the one form message.
        auto value = [&](size_t i, long hi) {
            Reader quiet = r;
            try {
                return strtol(number(quiet, w[i], "", 0, hi).c_str(), nullptr, 10);
            } catch (const Stop &) {
                r.fail(form);
            }
        };
        // A missing radius is 0.
        long x = value(1, 255), y = value(2, 255), rad = w.size() == 4 ? value(3, 127) : 0;
        a.kind = "KD_ACT_REVEAL";
        // Packs x in the low 8 bits and the radius above them: x 10, radius 3 gives 10 | 768 =
        // 778; the radius is kept to 127 so the packed value is at most 32767 and fits the table's
        // signed 16-bit field.
        a.a = std::to_string(x | (rad << 8));
        a.b = std::to_string(y);
        return a;
    }
    r.fail("unknown action '" + k + "'");
}

// Appends a text line: "say" and "else" continue with a space, "line" with a newline.
void append(std::string *dst, bool *has, std::vector<Piece> *pieces, const std::string &text, bool newline, int line) {
    // The joiner is added only when earlier text exists, so the first line starts the text with no
    // space before it.
    if (*has && !dst->empty()) *dst += newline ? "\n" : " ";
    pieces->push_back(Piece{dst->size(), line});
    *dst += text;
    *has = true;
}

// Checks one joined text and reports each fault at the script line holding the offending
// character.
void check_text(const Reader &r, const std::string &t, const std::vector<Piece> &pieces) {
    // The last piece starting at or before pos holds it; with no pieces, an empty text, the node's
    // own line is used.
    auto line_at = [&](size_t pos) {
        int at = r.line;
        for (const Piece &p : pieces)
            if (p.at <= pos) at = p.line;
        return at;
    };
    // Blamed at the line holding the 1000th character.
    if (t.size() > 999) r.fail_at(line_at(999), "the text is longer than 999 characters");
    size_t quote = t.find('"');
    if (quote != std::string::npos) r.fail_at(line_at(quote), "texts hold no double quotes: use '");
    // Offset of the open brace not yet closed; braces do not nest, so a second '{' before a '}' is
    // a fault.
    size_t open = std::string::npos;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '{') {
            if (open != std::string::npos) r.fail_at(line_at(open), "unclosed brace");
            open = i;
            continue;
        }
        if (t[i] != '}') continue;
        if (open == std::string::npos) r.fail_at(line_at(i), "a closing brace without an opening one");
        // A brace holds "shown|asked", or one word that is both: "{the old mill|mill}" shows "the
        // old mill" and is asked about as "mill".
        std::string inner = t.substr(open + 1, i - open - 1);
        size_t bar = inner.find('|');
        if (bar != std::string::npos && inner.find('|', bar + 1) != std::string::npos)
            r.fail_at(line_at(open), "more than one '|' in {" + inner + "}");
        std::string shown = bar == std::string::npos ? inner : inner.substr(0, bar);
        std::string asked = bar == std::string::npos ? inner : inner.substr(bar + 1);
        // Both parts must be non-empty, the shown at most 23 bytes and the asked at most 19.
        if (shown.empty() || shown.size() > 23 || asked.empty() || asked.size() > 19)
            r.fail_at(line_at(open), "askable word too long or empty: {" + inner + "}");
        open = std::string::npos;
    }
    if (open != std::string::npos) r.fail_at(line_at(open), "unclosed brace");
}

// What is wrong with the bytes of one line, or an empty string: the file is
// UTF-8 text, with no control bytes but the tab (refused on its own, outside
// comments) and the carriage return of a Windows line end.
std::string byte_fault(const std::string &s) {
    char buf[96];
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = (unsigned char)s[i];
        // Tabs pass here; read_script refuses them only on lines that are not comments.
        if (c == '\t') continue;
        // read_script has already dropped one carriage return at the line's end, so any left is
        // inside the line.
        if (c == '\r') return "a carriage return inside a line: save the file with plain line ends";
        if (c < 0x20 || c == 0x7f) {
            snprintf(buf, sizeof buf, "a control byte 0x%02x: the file is not plain text", c);
            return buf;
        }
        if (c < 0x80) continue;
        // The length of the sequence and the range of its second byte
        // (no overlong forms, no surrogates, nothing past U+10FFFF).
        size_t n = 0;
        // The first byte sets how many continuation bytes follow and the range of the first of
        // them; a lead byte outside these ranges leaves n at 0 and is refused.
        unsigned char lo = 0x80, hi = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) n = 1;
        else if (c >= 0xe0 && c <= 0xef) n = 2, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
        else if (c >= 0xf0 && c <= 0xf4) n = 3, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
        // All continuation bytes must lie inside this line.
        bool ok = n > 0 && i + n < s.size();
        for (size_t j = 1; ok && j <= n; j++) {
            unsigned char d = (unsigned char)s[i + j];
            ok = j == 1 ? d >= lo && d <= hi : d >= 0x80 && d <= 0xbf;
        }
        if (!ok) {
            snprintf(buf, sizeof buf, "a byte that is not UTF-8 (0x%02x): the file is not UTF-8 text", c);
            return buf;
        }
        // Steps over the continuation bytes just checked.
        i += n;
    }
    return "";
}

void read_script(Reader &r, const char *key, const char *data, size_t size, Script *s) {
    if (size > kFileMax) {
        r.line = 1;
        r.fail("the file is larger than " + std::to_string(kFileMax >> 20) + " MiB: that is no script");
    }
    size_t pos = 0;
    // A byte-order mark is how some editors begin UTF-8 text.
    if (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    Node *cur = nullptr;
    while (pos < size) {
        // Each pass takes one line; the last may have no newline, and a final newline ends the
        // loop with no empty line after it.
        const char *nl = (const char *)memchr(data + pos, '\n', size - pos);
        size_t end = nl ? (size_t)(nl - data) : size;
        std::string raw(data + pos, end - pos);
        // May pass size by one when no newline was found, which also ends the loop.
        pos = end + 1;
        r.line++;
        // Only one carriage return, that of a Windows line end, is dropped; byte_fault refuses any
        // other.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string bad = byte_fault(raw);
        if (!bad.empty()) r.fail(bad);
        // Blanks at the end of a line are invisible in an editor: they mean nothing.
        raw.erase(raw.find_last_not_of(' ') + 1);
        // An all-blank line was emptied by the erase above, since find_last_not_of gives npos and
        // npos + 1 is 0.
        size_t lead = raw.find_first_not_of(' ');
        // Blank lines and comments are skipped before the tab check, so a comment may hold tabs.
        if (lead == std::string::npos || raw[lead] == '#') continue;
        if (raw.find('\t') != std::string::npos) r.fail("use spaces, not tabs");
        std::string body = raw.substr(lead);
        if (lead == 0) {
            // Trailing blanks are gone, so "script " here is always followed by a non-blank key
            // and the search below finds it.
            if (body.compare(0, 7, "script ") == 0) {
                if (!s->key.empty()) r.fail("a second 'script' line");
                // The key must match the file's name only when the caller gives one; a null key
                // accepts any.
                s->key = body.substr(body.find_first_not_of(' ', 7));
                if (!is_name(s->key)) r.fail("a script key is letters, digits and _");
                if (key && s->key != key)
                    r.fail("the script key '" + s->key + "' is not the file's name: name the file " + s->key +
                           ".talk or the script " + key);
                continue;
            }
            if (s->key.empty()) r.fail("the file starts with 'script KEY'");
            // Every character of a node line must belong to a key or separate keys, such as
            // "job|keeper" or "@ruins".
            for (char c : body)
                if (!(is_key_char(c) || c == '|' || c == '@'))
                    r.fail("a node starts with its keys at the left margin, such as 'job|keeper' (found '" + body +
                           "')");
            // Splits at each '|', so "a||b" or a trailing '|' yields an empty key and is refused.
            for (size_t at = 0;;) {
                size_t bar = body.find('|', at);
                std::string k = body.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
                if (const char *fault = key_fault(k)) r.fail(std::string(fault) + " in the keys '" + body + "'");
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
            s->nodes.push_back(Node{});
            // Taken after each push_back, since growing the vector can move the earlier nodes; cur
            // only ever names the last node.
            cur = &s->nodes.back();
            cur->keys = body;
            cur->line = r.line;
            continue;
        }
        if (!cur) r.fail("an indented line before the first node");
        size_t sp = body.find(' ');
        std::string word = body.substr(0, sp);
        // Trailing blanks are gone, so whatever follows the blanks is the rest.
        std::string rest = sp == std::string::npos ? "" : body.substr(body.find_first_not_of(' ', sp));
        if (word == "say" || word == "line") {
            if (rest.empty()) r.fail("'" + word + "' with no text");
            append(&cur->text, &cur->has_text, &cur->text_pieces, rest, word == "line", r.line);
        } else if (word == "else") {
            if (rest.empty()) r.fail("'else' with no text");
            append(&cur->else_text, &cur->has_else, &cur->else_pieces, rest, false, r.line);
        } else if (word == "hidden") {
            // A node keeps one hidden flag; absent, hidden stays "0".
            if (cur->has_hidden) r.fail("a second 'hidden' line: a node waits for one flag");
            std::vector<std::string> w = words_of(rest);
            need(r, w, 1, "hidden FLAG");
            cur->hidden = flag(r, w[0]);
            cur->has_hidden = true;
        } else if (word == "if") {
            // Checked before adding, so a fifth 'if' is refused at its own line.
            if (cur->conds.size() == 4) r.fail("a node has at most four conditions");
            cur->conds.push_back(parse_cond(r, words_of(rest)));
        } else if (word == "do") {
            if (cur->acts.size() == 6) r.fail("a node has at most six actions");
            cur->acts.push_back(parse_act(r, words_of(rest)));
        } else {
            r.fail("unknown line '" + word + "' (say, line, else, hidden, if, do)");
        }
    }
    if (s->key.empty()) {
        r.line = 1;
        r.fail("the file starts with 'script KEY'");
    }
    // Whole-node checks run after the file is read, because a node's text may span many lines;
    // each is told at the node's line unless a piece points elsewhere.
    for (Node &n : s->nodes) {
        r.line = n.line;
        if (!n.has_text) r.fail("the node '" + n.keys + "' has no text");
        check_text(r, n.text, n.text_pieces);
        // An absent else text is empty and passes every check.
        check_text(r, n.else_text, n.else_pieces);
        bool takes = false;
        // A node that takes something needs the else text, so no node with a take action is
        // written without one.
        for (const Act &a : n.acts) takes = takes || a.kind == "KD_ACT_TAKE";
        if (takes && !n.has_else) r.fail("the node '" + n.keys + "' takes something but has no 'else' line");
    }
    // Told at the last line read, as r.line is not reset here.
    if (s->nodes.empty()) r.fail("the script has no nodes");
}

// A text as a C++ string literal. The reader lets no double quote or control
// byte into a text; the escapes only make sure of it.
std::string quoted(const std::string &s, bool has) {
    // A text that was never written becomes a null pointer in the tables, not an empty string.
    if (!has) return "nullptr";
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Lets the compiler check each format against its arguments.
void put(std::string *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void put(std::string *out, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The first vsnprintf uses up ap, so a copy is kept for the second.
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // An empty result or a formatting error adds nothing.
    if (n > 0) {
        size_t at = out->size();
        // One byte more for the null vsnprintf writes, trimmed off again below.
        out->resize(at + (size_t)n + 1);
        vsnprintf(&(*out)[at], (size_t)n + 1, fmt, again);
        out->resize(at + (size_t)n);
    }
    va_end(again);
}

}  // namespace

bool kd_talkc_parse(const std::string &file, const char *key, const char *data, size_t size, Script *out,
                    std::string *err) {
    Reader r;
    // Filled locally, so *out is left untouched when the read fails.
    Script s;
    s.file = file;
    try {
        read_script(r, key, data, size, &s);
    } catch (const Stop &stop) {
        // Becomes the one "file:line: what" line; err and out may be null, as when only success
        // matters.
        if (err) *err = file + ":" + std::to_string(stop.line) + ": " + stop.what;
        return false;
    } catch (const std::exception &e) {
        // A fault of the compiler's own, still told with the line it met it at.
        if (err)
            *err = file + ":" + std::to_string(r.line > 0 ? r.line : 1) + ": the compiler failed on this line (" +
                   e.what() + ")";
        return false;
    }
    // Moved out only after every check has passed.
    if (out) *out = std::move(s);
    return true;
}

bool kd_talkc_read_file(const std::string &path, std::string *data, std::string *err) {
    auto refuse = [&](const std::string &what) {
        if (err) *err = path + ":1: " + what;
        return false;
    };
    // Opened without waiting, so a pipe with no writer is found out here.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::string("cannot read the file (") + strerror(errno) + ")");
    struct stat st;
    // Anything but a regular file is refused before any read, so a device or pipe is never read
    // from.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse("not a regular file: a script is a plain text file");
    }
    data->clear();
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A read cut short by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            return refuse(std::string("cannot read the file (") + strerror(e) + ")");
        }
        if (n == 0) break;
        data->append(buf, (size_t)n);
        // Stops as soon as the data passes kFileMax, so at most one buffer more than the limit is
        // ever held.
        if (data->size() > kFileMax) {
            close(fd);
            return refuse("the file is larger than " + std::to_string(kFileMax >> 20) + " MiB: that is no script");
        }
    }
    close(fd);
    return true;
}

std::string kd_talkc_emit(const std::vector<Script> &scripts) {
    std::string f;
    put(&f, "// Made by kd_talkc from the .talk files; edit those, not this.\n");
    put(&f, "#include \"content/kd_talk_data.h\"\n#include \"content/kd_talk_names.h\"\n#include <cstring>\n\n");
    for (const Script &s : scripts) {
        // The file name as a #line mark reads it.
        std::string file = quoted(s.file, true);
        // The key is letters, digits and '_' only, so it can form C++ names as it stands.
        put(&f, "static const TalkNode talk_nodes_%s[] = {\n", s.key.c_str());
        for (const Node &n : s.nodes) {
            // Each node, condition and action is preceded by its script line, so a compile error
            // in a misspelt name points into the .talk file.
            put(&f, "#line %d %s\n", n.line, file.c_str());
            // The node's keys, text, else text (nullptr when there is none) and hidden flag, in
            // that order.
            put(&f, "    {%s, %s, %s, (uint16_t)(%s),\n", quoted(n.keys, true).c_str(), quoted(n.text, true).c_str(),
                quoted(n.else_text, n.has_else).c_str(), n.hidden.c_str());
            put(&f, "     {");
            for (const Cond &c : n.conds) {
                put(&f, "\n#line %d %s\n      {%s, %s, (int16_t)(%s), (int16_t)(%s)},", c.line, file.c_str(),
                    c.kind.c_str(), c.op.c_str(), c.a.c_str(), c.b.c_str());
            }
            put(&f, "},\n     {");
            for (const Act &a : n.acts) {
                // An action's text is written only for a goto; every other action gets nullptr.
                put(&f, "\n#line %d %s\n      {%s, (int16_t)(%s), (int16_t)(%s), %s},", a.line, file.c_str(),
                    a.kind.c_str(), a.a.c_str(), a.b.c_str(), quoted(a.text, !a.text.empty()).c_str());
            }
            put(&f, "}},\n");
        }
        put(&f, "};\n");
        // The extern declaration gives the const object external linkage, which a namespace-scope
        // const would not have otherwise.
        put(&f, "extern const TalkScript kd_talk_%s;\n", s.key.c_str());
        // The key is also written as a plain string literal; it needs no escapes, being letters,
        // digits and '_'.
        put(&f, "const TalkScript kd_talk_%s = {\"%s\", talk_nodes_%s, %zu};\n\n", s.key.c_str(), s.key.c_str(),
            s.key.c_str(), s.nodes.size());
    }
    // The list ends in a null entry and its length is also given as kd_talk_script_count, so it
    // can be walked either way.
    put(&f, "const TalkScript *const kd_talk_scripts[] = {\n");
    for (const Script &s : scripts) put(&f, "    &kd_talk_%s,\n", s.key.c_str());
    put(&f, "    nullptr,\n};\nconst int kd_talk_script_count = %zu;\n", scripts.size());
    return f;
}
