// The parameters of the state controllers' readers, from the type table (see sctrl_params.h).
#include "tests/common/sctrl_params.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "engine/characters/sctrl/sctrl.h"

namespace tkt {

namespace {

std::string Lower(std::string s) {
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b]))
        b++;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

// What the tests add to the parameter lists of the type table's rows (SCtrl_TypeParams): the
// lines a reader needs to take a type at all (base), and the keys that need lines of their own
// beside them ("key<lines", the lines "key=value" separated by ";", which then replace the base
// lines; "key<" alone: none). A group's entry ("prefix@group<lines") adds its lines to each key of
// the group. A type or key without an entry here needs nothing.
struct Needs {
    const char *types; // lower-case type names
    const char *base;
    const char *own;
};

const std::vector<Needs> &TypeNeeds() {
    static const std::vector<Needs> n = {
        {"changestate selfstate changeanim changeanim2 parentvarset parentvaradd tag lifeset powerset "
         "poweradd "
         "attackdist playerpush hitadd lifeadd width targetstate targetpoweradd targetlifeadd",
         "value=0", ""},
        {"ctrlset attackmulset defencemulset", "value=1", ""},
        {"varset varadd", "value=0", "sysvar< sysfvar<"},
        {"varrangeset", "value=0", "fvalue<"},
        {"varrandom", "v=0", ""},
        {"displaytoclipboard appendtoclipboard", "text=\"x\"", "params<text=\"%d%d\""},
        {"hitby nothitby", "value=SCA", "value2<"},
        {"assertspecial", "flag=nobg", ""},
        {"reversaldef", "reversal.attr=SCA", ""},
        {"projectile", "", "afterimage.@afterimage<afterimage.time=1"},
        {"afterimagetime", "time=1", "value<"},
        {"remappal", "dest=1,1", ""},
        {"playsnd", "value=0,0", ""},
        {"stopsnd sndpan", "channel=0", ""},
    };
    return n;
}

// The same for the keys of the shared parameter groups (SCtrl_ParamGroup).
const std::map<std::string, std::string> &GroupNeeds() {
    static const std::map<std::string, std::string> g = {
        {"afterimage", "alpha<trans=add"},
        {"explod", "alpha<trans=add"},
        {"var", "v<value=0 fv<value=0 value<v=0 var< fvar<"},
    };
    return g;
}

// The "key<lines" entries of a needs list by their key.
std::map<std::string, std::string> OwnLines(const std::string &own) {
    std::map<std::string, std::string> out;
    std::istringstream in(own);
    std::string entry;
    while (in >> entry) {
        const size_t lt = entry.find('<');
        out[entry.substr(0, lt)] = lt == std::string::npos ? std::string() : entry.substr(lt + 1);
    }
    return out;
}

std::vector<std::string> LinesOf(const std::string &spec, const std::string &prefix) {
    std::vector<std::string> out;
    if (spec.empty()) return out;
    std::string cur;
    for (char c : spec + ";") {
        if (c == ';') {
            out.push_back(prefix + cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// The entries of a row's parameter list (or a group's, each key after prefix), with the lines
// own names for their keys and the lines extra adds to each.
void Expand(const std::string &list, const std::string &prefix, const std::map<std::string, std::string> &own,
            const std::vector<std::string> &extra, std::vector<ControllerParam> &out) {
    std::istringstream in(list);
    std::string head;
    while (in >> head) {
        const size_t at = head.find('@');
        const size_t colon = head.find(':');
        const std::string name = at != std::string::npos ? head : head.substr(0, colon);
        const auto mine = own.find(name);
        const bool hasOwn = mine != own.end();
        std::vector<std::string> lines = LinesOf(hasOwn ? mine->second : std::string(), prefix);
        lines.insert(lines.end(), extra.begin(), extra.end());
        if (at != std::string::npos) {
            const std::string group = head.substr(at + 1);
            const char *entries = SCtrl_ParamGroup(group.c_str());
            if (!entries) throw std::runtime_error("no parameter group " + group);
            const auto needs = GroupNeeds().find(group);
            Expand(entries, prefix + head.substr(0, at),
                   OwnLines(needs == GroupNeeds().end() ? std::string() : needs->second), lines, out);
            continue;
        }
        ControllerParam p;
        p.key = prefix + name;
        p.kind = colon == std::string::npos ? std::string() : head.substr(colon + 1);
        p.ownLines = hasOwn || !extra.empty();
        for (const std::string &l : lines)
            if (KeyOfLine(l) != p.key) p.lines.push_back(l);
        out.push_back(p);
    }
}

} // namespace

std::string KeyOfLine(const std::string &line) {
    const size_t eq = line.find('=');
    std::string key = Lower(Trim(line.substr(0, eq == std::string::npos ? line.size() : eq)));
    const size_t paren = key.find('(');
    return paren == std::string::npos ? key : Trim(key.substr(0, paren));
}

const ControllerParam *ControllerParams::Find(const std::string &key) const {
    for (const ControllerParam &p : params)
        if (p.key == key) return &p;
    return nullptr;
}

std::vector<std::string> ControllerParams::LinesBeside(const std::string &key) const {
    const ControllerParam *p = Find(key);
    const std::vector<std::string> &from = p && p->ownLines ? p->lines : base;
    std::vector<std::string> out;
    for (const std::string &l : from)
        if (KeyOfLine(l) != key) out.push_back(l);
    return out;
}

const std::map<std::string, ControllerParams> &ControllerParamTable() {
    static const std::map<std::string, ControllerParams> table = [] {
        std::map<std::string, const Needs *> needs;
        for (const Needs &n : TypeNeeds()) {
            std::istringstream names(n.types);
            std::string name;
            while (names >> name)
                needs[name] = &n;
        }
        std::map<std::string, ControllerParams> t;
        for (int i = 0; i < SCtrl_TypeNameCount(); i++) {
            const std::string name = SCtrl_TypeName(i);
            const auto n = needs.find(name);
            ControllerParams ec;
            if (n != needs.end()) ec.base = LinesOf(n->second->base, "");
            Expand(SCtrl_TypeParams(name.c_str()), "", OwnLines(n != needs.end() ? n->second->own : ""), {},
                   ec.params);
            t[name] = ec;
        }
        return t;
    }();
    return table;
}

} // namespace tkt
