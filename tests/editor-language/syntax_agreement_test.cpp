// The checker against the engine's state reader: the parameters the controller
// readers take, with the kinds of value they accept, against the shippedSyntax
// description; and a corpus of state-file lines (the generated character's
// state files and the lines the state-language tests hold), each read by the
// engine in a minimal state and checked by the editor, which must give no
// problem exactly where the engine accepts the line.
// The engine's headers first: Qt's headers define "slots" as a keyword.
#include "engine/records/playerrec.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/statelang/statedef.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/language/qtarkosyntaxproperties.h"
#include "tests/common/sctrl_params.h"
#include "tests/editor-language/syntax_support.h"

namespace {

QTarkoSyntaxProperties &shippedSyntax() {
    static QTarkoSyntaxProperties p;
    static bool loaded = p.load(editorDataFolder() + "/syntax_tarko.xml");
    EXPECT_TRUE(loaded);
    return p;
}

std::string lower(std::string s) {
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b]))
        b++;
    while (e > b && isspace((unsigned char)s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

// Parts between the separators; split into lines, a line keeps no carriage return at its end.
std::vector<std::string> split(const std::string &s, char by) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == by) {
            if (by == '\n' && !cur.empty() && cur.back() == '\r') cur.pop_back();
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// ---------------------------------------------------------------- the engine's reader

// Reads state text as the character loader does, for one character of version 1.1 that
// knows the command names given.
class EngineStates {
  public:
    explicit EngineStates(const std::vector<std::string> &commands) : names(commands) {
        ring = TextRing_Create(64, 1024);
        Log_SetErrorRing(ring);
        memset(&chr, 0, sizeof chr);
        chr.tarkoversion = TK_VERSION_1_1;
        chr.localcoordW = 320;
        chr.localcoordH = 240;
        for (std::string &n : names)
            labels.push_back(&n[0]);
        indexes.assign(names.size(), 0);
        for (size_t i = 0; i < indexes.size(); i++)
            indexes[i] = (int)i + 1;
        chr.cmdCount = (int)names.size();
        chr.cmdLabels = labels.data();
        chr.cmdIndex = indexes.data();
    }
    ~EngineStates() {
        Log_SetErrorRing(nullptr);
        TextRing_Free(ring);
    }
    EngineStates(const EngineStates &) = delete;
    EngineStates &operator=(const EngineStates &) = delete;

    // Whether the reader takes the whole text; why it refused it in *why.
    bool accepts(const std::string &text, std::string *why = nullptr) {
        TextRing_SetPrintf("%s", ring, "");
        LibError_Clear();
        Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
        TxtParse *tp = s ? TP_Load(s, TP_MODE_PLAIN) : nullptr;
        if (s) Stream_Close(s);
        StateTable *t = tp ? State_ReadAll(tp, &chr, SCtrl_Reader()) : nullptr;
        const bool ok = t != nullptr;
        State_FreeTable(t);
        if (tp) TP_Free(tp);
        if (why) {
            char buf[4096] = "";
            TextRing_CopyTail((int)sizeof buf, 3, ring, buf);
            *why = std::string(buf) + LibError_Text();
            std::replace(why->begin(), why->end(), '\n', ' ');
        }
        return ok;
    }

  private:
    TextRing *ring = nullptr;
    CharData chr;
    std::vector<std::string> names;
    std::vector<char *> labels;
    std::vector<int> indexes;
};

// ---------------------------------------------------------------- the readers' parameters

// The kinds of value the controller readers take. Each row of the type table lists its reader's
// keys with their kinds (engine/characters/sctrl/sctrl_types.inc, through the tests' description
// tests/common/sctrl_params.cpp), and the lists are proven against the readers here: every value
// of `accepted` must be taken and every value of `refused` refused for each parameter of the kind. Each kind
// names the description's type (and value pattern) that checks the same values; where no type of the
// description checks what the reader checks, `differs` says how they differ.
struct Kind {
    const char *name;
    quint32 type;
    const char *pattern;
    std::vector<const char *> accepted, refused;
    const char *differs;
};

const std::vector<Kind> &kinds() {
    const char *const integer =
        "a lone decimal number where the reader wants an integer: the description's expression types take it";
    static const std::vector<Kind> k = {
        {"int",
         QSyntaxParam::Exp,
         "",
         {"1", "time + 1", "-3", "2.5 * 2"},
         {"2.5", "(", "1, 2", "nosuchtrigger"},
         integer},
        {"float",
         QSyntaxParam::Exp,
         "",
         {"1", "-2.5", "time * 0.5"},
         {"(", "1, 2", "nosuchtrigger"},
         nullptr},
        {"int2",
         QSyntaxParam::Exp2Opt,
         "",
         {"1", "1, 2", "time, -3"},
         {"1, 2, 3", "(", "1, (", "1.5, 2"},
         integer},
        {"float2",
         QSyntaxParam::Exp2Opt,
         "",
         {"1", "1.5, 2", "time, -3.5"},
         {"1, 2, 3", "(", "1, ("},
         nullptr},
        {"int3",
         QSyntaxParam::ExpN,
         "",
         {"1", "1, 2", "1, 2, 3"},
         {"1, 2, 3, 4", "(", "1, 2.5"},
         "the description has no type of one to three expressions: it takes more; and a lone decimal number "
         "where the reader wants an integer"},
        {"float3",
         QSyntaxParam::ExpN,
         "",
         {"1", "0.5, 0.5, 0.75"},
         {"1, 2, 3, 4", "("},
         "the description has no type of one to three expressions: it takes more"},
        {"exact3",
         QSyntaxParam::Exp3,
         "",
         {"1, 2, 3"},
         {"1, 2", "1, 2, 3, 4", "1, (, 3", "1, 2.5, 3"},
         integer},
        {"int3or4",
         QSyntaxParam::ExpN,
         "",
         {"1, 2, 3", "1, 2, 3, 4"},
         {"1, 2", "1, 2, 3, 4, 5", "1, 2, 3.5"},
         "the description has no type of three or four expressions: it takes any number; and a lone decimal "
         "number where the reader wants an integer"},
        {"params",
         QSyntaxParam::ExpN,
         "",
         {"1, 2", "1.5, time"},
         {"1", "1, 2, 3"},
         "the number of values must be that of the text's specifiers, which the checker does not count"},
        {"spark", QSyntaxParam::StrExp, "s", {"2", "S2", "s7", "time"}, {"Q2", "(", "2, 3", "S2.5"}, integer},
        {"animf", QSyntaxParam::StrExp, "f", {"5", "F5", "f10"}, {"S5", "5, 6", "F1.5"}, integer},
        {"soundvalue", QSyntaxParam::StrExp, "f|s", {"5", "F5", "S5"}, {"Q5", "5, 6", "S1.5"}, integer},
        {"sound",
         QSyntaxParam::StrExp2,
         "f|s",
         {"5, 2", "S1, 0", "F5, 0", "f-3, 0"},
         {"Q1, 0", "1, 2, 3", "(, 1", "S1, 0.5"},
         "the reader also takes the group alone, which the description's type does not; and a lone decimal "
         "number where the reader wants an integer"},
        {"priority",
         QSyntaxParam::ExpStr,
         "[hmd]\\w*",
         {"3", "3, Hit", "5, dodge", "4, M"},
         {"3, Q", "3, 4", "2.5"},
         integer},
        {"team", QSyntaxParam::Value, "[bef].*", {"B", "Enemy", "f"}, {"Q", "1"}, nullptr},
        {"groundtype", QSyntaxParam::Value, "[hlnt].*", {"High", "L", "none", "Trip"}, {"Q", "1"}, nullptr},
        {"animtype",
         QSyntaxParam::Value,
         "[lmhbud].*",
         {"Light", "Medium", "hard", "Back", "Up", "DiagUp"},
         {"Q", "1"},
         nullptr},
        {"statetype", QSyntaxParam::Value, "[scal].*", {"S", "crouch", "A", "L"}, {"Q", "U"}, nullptr},
        {"movetype", QSyntaxParam::Value, "[iah].*", {"I", "attack", "H"}, {"Q", "U"}, nullptr},
        {"physics", QSyntaxParam::Value, "[nsca].*", {"N", "S", "crouch", "A"}, {"Q", "U"}, nullptr},
        {"attr",
         QSyntaxParam::Value,
         "[sca]*(,[nsha][atp]?)*",
         {"S, NA", "SCA", "A, HP", "SA, AA", "S, N"},
         {"Q", "SQ, NA"},
         nullptr},
        {"postype",
         QSyntaxParam::Value,
         "[pfblrn].*",
         {"p1", "P2", "front", "Back", "left", "right", "none"},
         {"Q", "1"},
         nullptr},
        {"trans",
         QSyntaxParam::Value,
         "default|none|add|addalpha|add1|sub",
         {"add", "AddAlpha", "sub", "none", "default", "add1"},
         {"foo", "add2"},
         nullptr},
        {"helpertype",
         QSyntaxParam::Value,
         "normal|player|proj.*",
         {"normal", "Player", "proj"},
         {"foo"},
         nullptr},
        {"special",
         QSyntaxParam::Value,
         "intro|roundnotover|noko|nokosnd|nokoslow|nomusic|globalnoshadow|timerfreeze|nobardisplay|nobg|nofg|"
         "nostandguard|nocrouchguard|noairguard|noautoturn|noshadow|nojugglecheck|nowalk|unguardable|"
         "invisible",
         {"nobg", "NoWalk", "invisible"},
         {"foo", "nobg2"},
         nullptr},
        {"text", QSyntaxParam::String, "", {"\"x\"", "\"%d%%\""}, {"x", "\"%q\""}, nullptr},
        {"vel",
         QSyntaxParam::None,
         "",
         {"-4", "-4, -3", "N, -3", "2, N"},
         {"(", "1, 2, 3"},
         "a velocity may be N (no value), which no expression type of the description takes: unchecked"},
        {"bindpos",
         QSyntaxParam::None,
         "",
         {"5", "10, 0, Mid", "1, 2, Foot", "1, 2, Head"},
         {"1, 2, Q", "("},
         "one or two expressions and an optional word, which no type of the description takes: unchecked"},
        {"anyword", QSyntaxParam::None, "", {"zzz", "("}, {}, nullptr},
        {"name",
         QSyntaxParam::String,
         "",
         {"\"x\"", "zzz"},
         {},
         "the reader takes the name with or without quotes; the checker wants them"},
        {"varint", QSyntaxParam::Exp, "", {"5", "time * 2"}, {"(", "1, 2", "2.5"}, integer},
        {"varfloat", QSyntaxParam::Exp, "", {"5", "2.5"}, {"(", "1, 2"}, nullptr},
    };
    return k;
}

const Kind *kindNamed(const std::string &name) {
    for (const Kind &k : kinds())
        if (name == k.name) return &k;
    return nullptr;
}

bool indexedKind(const Kind *k) {
    return k == kindNamed("varint") || k == kindNamed("varfloat");
}

// One parameter of one controller type, with its kind of value (tests/common/sctrl_params.h).
struct EngineParam {
    std::string key;  // lower case; for the indexed variables the name before "("
    const Kind *kind; // never null
    bool ownLines;    // lines replace the controller's base lines
    std::vector<std::string> lines;
};

struct EngineController {
    std::vector<std::string> base;
    std::vector<EngineParam> params;
    const tkt::ControllerParams *table;
    const EngineParam *find(const std::string &key) const {
        for (const EngineParam &p : params)
            if (p.key == key) return &p;
        return nullptr;
    }
    // The lines beside a line of the key that let the reader take the controller.
    std::vector<std::string> linesBeside(const std::string &key) const { return table->LinesBeside(key); }
};

const char *typeText(quint32 type) {
    switch (type) {
    case QSyntaxParam::Exp:
        return "exp";
    case QSyntaxParam::Exp2Opt:
        return "exp2opt";
    case QSyntaxParam::Exp3:
        return "exp3";
    case QSyntaxParam::ExpN:
        return "expn";
    case QSyntaxParam::String:
        return "string";
    case QSyntaxParam::StrExp:
        return "strexp";
    case QSyntaxParam::StrExp2:
        return "strexp2";
    case QSyntaxParam::ExpStr:
        return "expstr";
    case QSyntaxParam::Value:
        return "value";
    default:
        return nullptr;
    }
}

// The param elements of the description that say what the table says of a controller.
std::string describedXml(const EngineController &c) {
    std::string out;
    for (const EngineParam &p : c.params) {
        out += "    <param name=\"" + p.key + "\"";
        if (const char *t = typeText(p.kind->type)) out += std::string(" type=\"") + t + "\"";
        if (indexedKind(p.kind)) out += " format=\"idexp\"";
        if (*p.kind->pattern) out += std::string(" reg_exp=\"") + p.kind->pattern + "\"";
        out += "/>\n";
    }
    return out;
}

const std::map<std::string, EngineController> &engineControllers() {
    static const std::map<std::string, EngineController> table = [] {
        std::map<std::string, EngineController> t;
        for (const auto &c : tkt::ControllerParamTable()) {
            EngineController ec;
            ec.base = c.second.base;
            ec.table = &c.second;
            for (const tkt::ControllerParam &p : c.second.params) {
                const Kind *kind = kindNamed(p.kind);
                EXPECT_NE(kind, nullptr) << c.first << ": " << p.key << ":" << p.kind;
                if (kind) ec.params.push_back({p.key, kind, p.ownLines, p.lines});
            }
            t[c.first] = ec;
        }
        return t;
    }();
    return table;
}

std::string stateText(const std::string &type, const std::vector<std::string> &lines) {
    std::string s = "[Statedef 0]\n\n[State 0, c]\ntype = " + type + "\ntrigger1 = 1\n";
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// A line of a parameter of the key with the value: "var(1) = v" for the indexed variables.
std::string paramLine(const EngineParam &p, const std::string &value) {
    return p.key + (indexedKind(p.kind) ? "(1)" : "") + " = " + value;
}

} // namespace

// The table of the readers' parameters holds for every type the engine's reader knows,
// and what it says of each parameter is what the reader does: each controller's base
// lines are all it needs (without any one of them the controller is refused), and each
// parameter takes the values of its kind and refuses the others.
TEST(SyntaxAgreement, TheReadersParameterTableIsTheReaders) {
    EngineStates engine({});
    const auto &table = engineControllers();
    std::set<std::string> types;
    for (int i = 0; i < SCtrl_TypeNameCount(); ++i)
        types.insert(SCtrl_TypeName(i));
    std::set<std::string> described;
    for (const auto &c : table)
        described.insert(c.first);
    EXPECT_EQ(described, types);
    for (const auto &c : table) {
        const std::string &type = c.first;
        SCOPED_TRACE(type);
        std::string why;
        EXPECT_TRUE(engine.accepts(stateText(type, c.second.base), &why)) << why;
        for (size_t i = 0; i < c.second.base.size(); ++i) {
            std::vector<std::string> less = c.second.base;
            less.erase(less.begin() + (long)i);
            EXPECT_FALSE(engine.accepts(stateText(type, less))) << "needs " << c.second.base[i];
        }
        for (const EngineParam &p : c.second.params) {
            for (const char *v : p.kind->accepted) {
                std::vector<std::string> lines = c.second.linesBeside(p.key);
                lines.push_back(paramLine(p, v));
                EXPECT_TRUE(engine.accepts(stateText(type, lines), &why))
                    << lines.back() << " (" << p.kind->name << "): " << why;
            }
            for (const char *v : p.kind->refused) {
                std::vector<std::string> lines = c.second.linesBeside(p.key);
                lines.push_back(paramLine(p, v));
                EXPECT_FALSE(engine.accepts(stateText(type, lines)))
                    << lines.back() << " (" << p.kind->name << ")";
            }
        }
    }
}

// The description's parameters of each state controller are the reader's, and each has
// the type (and value pattern) of the reader's kind of value.
TEST(SyntaxAgreement, DescribedParametersAreTheReaders) {
    const auto &table = engineControllers();
    for (const QSyntaxController *c : shippedSyntax().stateControllers) {
        const std::string type = c->name.toLower().toStdString();
        SCOPED_TRACE(type);
        auto it = table.find(type);
        ASSERT_NE(it, table.end());
        std::set<std::string> engineKeys, describedKeys;
        for (const EngineParam &p : it->second.params)
            engineKeys.insert(p.key);
        for (auto p = c->params.begin(); p != c->params.end(); ++p)
            describedKeys.insert(p.key().toLower().toStdString());
        EXPECT_EQ(describedKeys, engineKeys) << "the reader's parameters, as the description writes them:\n"
                                             << describedXml(it->second);
        for (const EngineParam &p : it->second.params) {
            const QSyntaxParam d = c->params.value(QString::fromStdString(p.key));
            SCOPED_TRACE(p.key);
            EXPECT_EQ(d.type, p.kind->type) << p.kind->name;
            const bool indexed = indexedKind(p.kind);
            EXPECT_EQ(d.format, indexed ? quint32(QSyntaxParam::IdExp) : quint32(QSyntaxParam::Plain));
            if (*p.kind->pattern) {
                EXPECT_EQ(d.pattern.toStdString(), p.kind->pattern);
            }
        }
    }
}

// ---------------------------------------------------------------- the corpus

namespace {

// Where a line of the corpus stands: in a statedef's settings, or in a controller of a type.
struct CorpusLine {
    std::string source; // file and line
    std::string type;   // "" for a statedef setting, else the controller's type as written
    std::string line;
};

bool startsWithNoCase(const std::string &s, const char *prefix) {
    return lower(s.substr(0, strlen(prefix))) == prefix;
}

// The lines of the statedef and controller groups of a state file, each with its group's
// kind and type (a controller's type is its first type line, wherever it stands).
void addStateText(const std::string &text, const std::string &source, std::vector<CorpusLine> &out) {
    const std::vector<std::string> lines = split(text, '\n');
    enum { Other, Statedef, State } kind = Other;
    std::string type;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trim(lines[i]);
        if (!t.empty() && t[0] == '[') {
            kind = startsWithNoCase(t, "[statedef ") ? Statedef
                   : startsWithNoCase(t, "[state ")  ? State
                                                     : Other;
            type.clear();
            if (kind == State)
                for (size_t j = i + 1; j < lines.size() && trim(lines[j]).substr(0, 1) != "["; ++j)
                    if (tkt::KeyOfLine(lines[j]) == "type" && lines[j].find('=') != std::string::npos) {
                        std::string v = trim(lines[j].substr(lines[j].find('=') + 1));
                        type = trim(v.substr(0, v.find(';')));
                        break;
                    }
            continue;
        }
        if (kind == Other || t.empty() || t[0] == ';') continue;
        if (kind == State && type.empty()) continue; // a controller without a type line
        out.push_back({source + ":" + std::to_string(i + 1), kind == Statedef ? "" : type, lines[i]});
    }
}

// A string literal of a C++ source (adjacent ones joined): the line it starts on, its text,
// the innermost braces around it, and whether it is joined at run time to text before or
// after it (by "+"), in which case its first or last line is not whole.
struct Literal {
    int line;
    std::string text;
    size_t at, braces;
    bool joinedBefore, joinedAfter;
};

std::vector<Literal> literalsOf(const std::string &src) {
    struct Piece {
        size_t start, end, braces;
        std::string text;
    };
    std::vector<Piece> pieces;
    std::vector<size_t> open{std::string::npos};
    const size_t n = src.size();
    for (size_t i = 0; i < n;) {
        if (src.compare(i, 2, "//") == 0) {
            const size_t e = src.find('\n', i);
            i = e == std::string::npos ? n : e;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t e = src.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
        } else if (src[i] == '\'') {
            size_t j = i + 1;
            while (j < n && src[j] != '\'')
                j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else if (src[i] == 'R' && i + 1 < n && src[i + 1] == '"' &&
                   (i == 0 || !(isalnum((unsigned char)src[i - 1]) || src[i - 1] == '_'))) {
            const size_t paren = src.find('(', i + 2);
            if (paren == std::string::npos) break;
            const std::string close = ")" + src.substr(i + 2, paren - i - 2) + "\"";
            const size_t e = src.find(close, paren);
            if (e == std::string::npos) break;
            pieces.push_back({i, e + close.size(), open.back(), src.substr(paren + 1, e - paren - 1)});
            i = e + close.size();
        } else if (src[i] == '"') {
            std::string text;
            size_t j = i + 1;
            for (; j < n && src[j] != '"'; ++j) {
                if (src[j] != '\\' || j + 1 >= n) {
                    text += src[j];
                    continue;
                }
                const char e = src[++j];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
            }
            pieces.push_back({i, j + 1, open.back(), text});
            i = j + 1;
        } else {
            if (src[i] == '{') open.push_back(i);
            if (src[i] == '}' && open.size() > 1) open.pop_back();
            ++i;
        }
    }
    auto blank = [](char c) { return isspace((unsigned char)c) != 0; };
    std::vector<Literal> out;
    size_t lastEnd = std::string::npos;
    for (const Piece &p : pieces) {
        if (lastEnd != std::string::npos && !out.empty() &&
            trim(src.substr(lastEnd, p.start - lastEnd)).empty()) {
            out.back().text += p.text;
        } else {
            if (!out.empty()) {
                size_t k = lastEnd;
                while (k < n && (blank(src[k]) || src[k] == ')'))
                    k++;
                out.back().joinedAfter = k < n && src[k] == '+';
            }
            size_t k = p.start;
            while (k > 0 && blank(src[k - 1]))
                k--;
            if (k > 0 && src[k - 1] == '(') { // std::string("...")
                k--;
                while (k > 0 &&
                       (isalnum((unsigned char)src[k - 1]) || src[k - 1] == ':' || src[k - 1] == '_'))
                    k--;
                while (k > 0 && blank(src[k - 1]))
                    k--;
            }
            const bool before = k > 0 && src[k - 1] == '+';
            out.push_back({(int)std::count(src.begin(), src.begin() + (long)p.start, '\n') + 1, p.text,
                           p.start, p.braces, before, false});
        }
        lastEnd = p.end;
    }
    if (!out.empty()) {
        size_t k = lastEnd;
        while (k < n && (blank(src[k]) || src[k] == ')'))
            k++;
        out.back().joinedAfter = k < n && src[k] == '+';
    }
    return out;
}

// The engine's type names a literal names: its whole text, or the value of a type line.
std::set<std::string> typesNamedBy(const std::string &text) {
    std::set<std::string> out;
    const auto &table = engineControllers();
    if (table.count(lower(trim(text)))) out.insert(lower(trim(text)));
    for (const std::string &l : split(text, '\n'))
        if (tkt::KeyOfLine(l) == "type" && l.find('=') != std::string::npos) {
            const std::string v = lower(trim(l.substr(l.find('=') + 1)));
            if (table.count(v)) out.insert(v);
        }
    return out;
}

const char *const statedefKeys[] = {"type",       "movetype",      "physics",        "anim",
                                    "ctrl",       "poweradd",      "juggle",         "facep2",
                                    "velset",     "hitdefpersist", "movehitpersist", "hitcountpersist",
                                    "sprpriority"};

bool isTriggerKey(const std::string &key) {
    if (key == "triggerall") return true;
    if (key.size() <= 7 || key.compare(0, 7, "trigger") != 0) return false;
    return std::all_of(key.begin() + 7, key.end(), [](char c) { return isdigit((unsigned char)c); });
}

// The lines the state-language tests of one folder hold. A literal text that carries its own
// state or controller (a group header or a type line) gives its lines in that context. A
// "key = value" line of a literal without one is put in the controllers that a literal beside
// it in the same braces names (a row of a table of cases), else in those the same test names,
// else in those named before the first test (a fixture's default), each one whose reader reads
// the key; a statedef's setting also in a statedef, trigger lines in a controller of type Null.
// Lines a literal shares with text joined to it at run time are not whole: left out.
void addStateLanguageTests(const char *folder, const char *pattern, std::vector<CorpusLine> &out,
                           int *files) {
    const QDir dir(QStringLiteral(TK_SOURCE_DIR "/") + QString::fromLatin1(folder));
    const QStringList names = dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name);
    *files += names.size();
    const QRegularExpression keyLine(
        QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_.]*\\s*(\\([^()]*\\))?\\s*=[^=]"));
    const QRegularExpression testMacro(QStringLiteral("\\n(TEST|TEST_F|TEST_P)\\("));
    for (const QString &name : names) {
        std::ifstream in(dir.filePath(name).toStdString());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string src = buffer.str();
        const std::string source = std::string(folder) + "/" + name.toStdString();
        std::vector<size_t> tests;
        for (auto m = testMacro.globalMatch(QString::fromStdString(src)); m.hasNext();)
            tests.push_back((size_t)m.next().capturedStart());
        auto scopeOf = [&](size_t at) { // 0 before the first test, else the test's number
            return (size_t)(std::upper_bound(tests.begin(), tests.end(), at) - tests.begin());
        };
        const std::vector<Literal> literals = literalsOf(src);
        std::map<size_t, std::set<std::string>> byBraces, byScope;
        for (const Literal &l : literals) {
            const std::set<std::string> t = typesNamedBy(l.text);
            byBraces[l.braces].insert(t.begin(), t.end());
            byScope[scopeOf(l.at)].insert(t.begin(), t.end());
        }
        for (const Literal &lit : literals) {
            std::vector<std::string> lines = split(lit.text, '\n');
            if (lit.joinedAfter) lines.pop_back();
            if (lit.joinedBefore && !lines.empty()) lines.erase(lines.begin());
            std::string text;
            for (const std::string &l : lines)
                text += l + "\n";
            const std::string where = source + ":" + std::to_string(lit.line);
            bool header = false, typed = false;
            for (const std::string &l : lines) {
                const std::string t = lower(trim(l));
                header |= startsWithNoCase(t, "[statedef ") || startsWithNoCase(t, "[state ");
                typed |= tkt::KeyOfLine(l) == "type" && l.find('=') != std::string::npos &&
                         !trim(l.substr(l.find('=') + 1)).empty();
            }
            if (header) {
                addStateText(text, where, out);
                continue;
            }
            if (typed) {
                addStateText("[State 0, c]\n" + text, where, out);
                continue;
            }
            std::set<std::string> types = byBraces[lit.braces];
            if (types.empty()) types = byScope[scopeOf(lit.at)];
            if (types.empty()) types = byScope[0];
            for (const std::string &l : lines) {
                if (!keyLine.match(QString::fromStdString(l + " ")).hasMatch()) continue;
                if (trim(l.substr(l.find('=') + 1)).empty()) continue;
                const std::string key = tkt::KeyOfLine(l);
                if (isTriggerKey(key) || key == "persistent" || key == "ignorehitpause") {
                    out.push_back({where, "Null", l});
                    continue;
                }
                for (const char *k : statedefKeys)
                    if (key == k) out.push_back({where, "", l});
                for (const std::string &t : types)
                    if (engineControllers().at(t).find(key)) out.push_back({where, t, l});
            }
        }
    }
}

void addStateLanguageTests(std::vector<CorpusLine> &out, int *files) {
    // the language's tests and the controllers' tests beside the other characters' tests
    struct Folder {
        const char *path, *pattern;
    } const folders[] = {{"tests/statelang", "*.cpp"}, {"tests/characters", "sctrl*_test.cpp"}};
    *files = 0;
    for (const Folder &folder : folders)
        addStateLanguageTests(folder.path, folder.pattern, out, files);
}

// The names of a command file's commands.
std::vector<std::string> commandNames(const std::string &cmd) {
    std::vector<std::string> names;
    for (const std::string &l : split(cmd, '\n'))
        if (tkt::KeyOfLine(l) == "name" && l.find('"') != std::string::npos) {
            const size_t a = l.find('"'), b = l.find('"', a + 1);
            names.push_back(l.substr(a + 1, b - a - 1));
        }
    return names;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A state in which the reader takes the line or refuses it, and in which the checker
// checks it: a statedef setting in a statedef with a controller of type Null; a controller
// line in a controller of its type, after the lines its reader needs beside it. Trigger lines
// and the options of every controller are read in a controller of type Null; a numbered
// trigger becomes trigger1 (the reader reads the numbered groups from 1 without a gap). The
// line's index in the text is in *at.
std::string minimalState(const CorpusLine &c, int *at) {
    const std::string key = tkt::KeyOfLine(c.line);
    if (c.type.empty()) {
        *at = 1;
        return "[Statedef 0]\n" + c.line + "\n[State 0, c]\ntype = Null\ntrigger1 = 1\n";
    }
    std::string s = "[Statedef 0]\n[State 0, c]\n";
    if (isTriggerKey(key) || key == "persistent" || key == "ignorehitpause") {
        // Read alike in every controller.
        std::string line = c.line;
        if (key != "triggerall" && key != "trigger1" && isTriggerKey(key))
            line = "trigger1" + line.substr(line.find('='));
        s += std::string("type = Null\n") + (key == "trigger1" ? "" : "trigger1 = 1\n");
        *at = (int)std::count(s.begin(), s.end(), '\n');
        return s + line + "\n";
    }
    auto ctrl = engineControllers().find(lower(c.type));
    const std::vector<std::string> beside =
        ctrl == engineControllers().end() ? std::vector<std::string>() : ctrl->second.linesBeside(key);
    if (key == "type") {
        *at = 2;
        s += c.line + "\ntrigger1 = 1\n";
        for (const std::string &l : beside)
            s += l + "\n";
        return s;
    }
    s += "type = " + c.type + "\ntrigger1 = 1\n";
    for (const std::string &l : beside)
        s += l + "\n";
    *at = (int)std::count(s.begin(), s.end(), '\n');
    return s + c.line + "\n";
}

struct Difference {
    const char *type; // as in the corpus ("" statedef settings)
    const char *line;
    const char *reason;
};

// The lines on which the checker and the reader differ, with the reason.
const char *const kUnreadStatedefKey =
    "the statedef reader passes over keys it does not read and the checker names them (the parameter "
    "readers' test reads these keys from a group headed as a statedef)";
const char *const kParamsCount =
    "the number of values must be that of the text's specifiers (none in the minimal state's text), which "
    "the checker does not count";
const Difference kDifferences[] = {
    {"", "value = 3 + 4", kUnreadStatedefKey},
    {"", "fvalue = 1", kUnreadStatedefKey},
    {"", "bad = 1 +", kUnreadStatedefKey},
    {"", "badf = timex", kUnreadStatedefKey},
    {"", "pair = 3, 4", kUnreadStatedefKey},
    {"", "single = 7", kUnreadStatedefKey},
    {"", "velset = 0", "the statedef rule reads two values for velset; the reader takes one or two"},
    {"ParentVarSet", "sysvar(1) = 2",
     "a parent's variables are var and fvar: the reader passes over the line and the checker names it"},
    {"DisplayToClipboard", "params = 1", kParamsCount},
    {"DisplayToClipboard", "params = var(0)", kParamsCount},
    {"AppendToClipboard", "params = 1", kParamsCount},
    {"HitBy", "value = 1",
     "the reader takes an attribute from its leading letters (here none) and passes over the rest; the "
     "checker wants the whole value to be an attribute"},
    {"PlaySnd", "value = 1",
     "the reader takes a sound's group alone; the description's type wants the group and the number"},
    {"BindToTarget", "pos = 0, 0, Knee",
     "the word of a bind position is not checked: no type of the description takes one or two expressions "
     "and an optional word"},
};

} // namespace

// Every line of the corpus gives no problem in the checker exactly where the engine's
// reader takes it, except for the lines listed with the reason they differ (each of which
// the corpus holds, and on which the two do differ).
TEST(SyntaxAgreement, CheckerAgreesWithTheReaderOnTheCorpus) {
    installRoleColours();
    // The generated character, with one of the filler states of the large character.
    gen::SetOutputRoot(QDir::currentPath().toStdString());
    gen::CharOptions options;
    options.extraStateBytes = 1;
    gen::WriteCharacter("basic", options);
    ASSERT_FALSE(gen::OutputFailed());
    std::vector<CorpusLine> corpus;
    const std::string cmd = readFile("basic/basic.cmd");
    for (const char *file : {"basic/basic.cns", "basic/basic.cmd", "basic/common.cns"})
        addStateText(readFile(file), std::string("chars/") + file, corpus);
    const size_t generated = corpus.size();
    EXPECT_GT(generated, 500u);
    int files = 0;
    addStateLanguageTests(corpus, &files);
    EXPECT_GE(files, 10);
    EXPECT_GT(corpus.size() - generated, 800u);

    std::vector<std::string> commands = commandNames(cmd);
    for (const char *n : {"hadouken", "QCF_a", "x"}) // the state-language tests' character
        commands.push_back(n);
    EngineStates engine(commands);
    TarkoDocument doc(QString(), &shippedSyntax());
    std::set<std::pair<std::string, std::string>> seen;
    std::set<size_t> listedFound;
    std::vector<std::string> disagreements;
    for (const CorpusLine &c : corpus) {
        if (!seen.insert({lower(c.type), c.line}).second) continue;
        int at = 0;
        const std::string text = minimalState(c, &at);
        std::string why;
        const bool engineTakes = engine.accepts(text, &why);
        doc.setText(QString::fromStdString(text));
        const QString problems = problemsOf(doc.line(at));
        const bool checkerTakes = problems.isEmpty();
        size_t listed = 0;
        for (size_t i = 0; i < sizeof kDifferences / sizeof kDifferences[0]; ++i)
            if (lower(c.type) == lower(kDifferences[i].type) && c.line == kDifferences[i].line)
                listed = i + 1;
        if (listed) listedFound.insert(listed - 1);
        if ((engineTakes != checkerTakes) != (listed != 0))
            disagreements.push_back(c.source + " [" + (c.type.empty() ? "Statedef" : c.type) + "] " + c.line +
                                    "\n    engine " + (engineTakes ? "takes it" : "refuses it: " + why) +
                                    "; checker: " + (checkerTakes ? "no problem" : problems.toStdString()) +
                                    (listed ? "; listed as differing" : ""));
    }
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " lines:\n"
                                       << [&] {
                                              std::string s;
                                              for (const std::string &d : disagreements)
                                                  s += d + "\n";
                                              return s;
                                          }();
    for (size_t i = 0; i < sizeof kDifferences / sizeof kDifferences[0]; ++i)
        EXPECT_TRUE(listedFound.count(i)) << "not in the corpus: " << kDifferences[i].line;
}
