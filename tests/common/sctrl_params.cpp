// The parameters of the state controllers' readers (see sctrl_params.h).
#include "tests/common/sctrl_params.h"

#include <cctype>
#include <sstream>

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

// Parameter lists: "key:kind" entries separated by blanks. An entry may end in "<" and the
// lines ("key=value", separated by ";") that the reader needs beside it to read the key,
// which then replace the controller's own base lines (below); "<" alone: none. A
// "prefix@group" entry takes the entries of a group with the prefix before each key (and
// before the keys of their lines); the group entry's own lines are added to each.
const std::map<std::string, std::string> &Groups() {
    static const std::map<std::string, std::string> g = {
        {"hit",
         "attr:attr affectteam:team id:int chainid:int nochainid:int2 sparkno:spark guard.sparkno:spark "
         "sparkxy:int2 pausetime:int2 guard.pausetime:int2 kill:int guard.kill:int fall.kill:int "
         "hitonce:int numhits:int damage:int2 getpower:int2 givepower:int2 priority:priority "
         "hitsound:sound guardsound:sound ground.type:groundtype air.type:groundtype animtype:animtype "
         "air.animtype:animtype fall.animtype:animtype ground.slidetime:int ground.hittime:int "
         "ground.velocity:vel air.velocity:vel air.juggle:int air.hittime:int snap:int3 mindist:int2 "
         "maxdist:int2 p1sprpriority:int sprpriority:int p2sprpriority:int p1facing:int "
         "p1getp2facing:int p2facing:int p1stateno:int p2stateno:int p2getp1state:int forcestand:int "
         "forcenofall:int fall:int air.fall:int fall.damage:int fall.xvelocity:float fall.yvelocity:float "
         "fall.recover:int fall.recovertime:int yaccel:float down.velocity:float2 down.bounce:int "
         "down.hittime:int guard.slidetime:int guard.hittime:int guard.velocity:float guard.ctrltime:int "
         "guard.dist:int ground.cornerpush.veloff:float air.cornerpush.veloff:float "
         "down.cornerpush.veloff:float guard.cornerpush.veloff:float airguard.cornerpush.veloff:float "
         "airguard.velocity:float2 airguard.ctrltime:int guardflag:anyword hitflag:anyword palfx.@palfx "
         "envshake.@shake fall.envshake.@shake"},
        {"palfx", "time:int color:int invertall:int add:exact3 mul:exact3 sinadd:int3or4"},
        {"shake", "time:int dir:int ampl:int freq:float phase:float"},
        {"afterimage",
         "time:int length:int timegap:int framegap:int palcolor:int palinvertall:int palbright:int3 "
         "palcontrast:int3 palpostbright:int3 paladd:int3 palmul:float3 trans:anyword alpha:int2<trans=add"},
        {"explod",
         "id:int anim:animf space:anyword pos:float2 vel:float2 velocity:float2 accel:float2 random:int2 "
         "supermove:int supermovetime:int pausemovetime:int removetime:int scale:float2 postype:postype "
         "angle:float yangle:float xangle:float bindid:int bindtime:int sprpriority:int ontop:int "
         "facing:int vfacing:int shadow:int3 ownpal:int remappal:int2 removeongethit:int "
         "ignorehitpause:int trans:anyword alpha:int2<trans=add"},
        {"pause", "time:int movetime:int endcmdbuftime:int pausebg:int"},
        {"var", "v:int<value=0 fv:int<value=0 value:int<v=0 var:varint< fvar:varfloat<"},
    };
    return g;
}

struct ControllerLists {
    const char *types; // lower-case type names
    const char *base;  // lines the reader needs to take the controller at all
    const char *params;
};

const std::vector<ControllerLists> &Lists() {
    static const std::vector<ControllerLists> c = {
        {"null forcefeedback turn clearclipboard gravity movehitreset hitfalldamage hitfallvel fallenvshake",
         "", ""},
        {"changestate selfstate", "value=0", "value:int ctrl:int anim:int"},
        {"ctrlset", "value=1", "value:int"},
        {"changeanim changeanim2", "value=0", "value:int elem:int"},
        {"varset varadd", "value=0", "@var sysvar:varint< sysfvar:varfloat<"},
        {"parentvarset parentvaradd", "value=0", "@var"},
        {"varrangeset", "value=0", "value:int fvalue:float< first:int last:int"},
        {"varrandom", "v=0", "v:int range:int2"},
        {"victoryquote", "", "value:int"},
        {"displaytoclipboard appendtoclipboard", "text=\"x\"", "text:text params:params<text=\"%d%d\""},
        {"tag", "value=0", "value:int partnerstateno:int"},
        {"lifeset powerset poweradd attackdist playerpush hitadd", "value=0", "value:int"},
        {"lifeadd", "value=0", "value:int kill:int absolute:int"},
        {"posset posadd velset veladd velmul", "", "x:float y:float z:float"},
        {"offset", "", "x:float y:float"},
        {"posfreeze sprpriority", "", "value:int"},
        {"width", "value=0", "value:int2 edge:int2 player:int2"},
        {"screenbound", "", "value:int movecamera:int2"},
        {"angledraw", "", "value:float scale:float2"},
        {"angleset angleadd anglemul", "", "value:float"},
        {"trans", "", "trans:trans alpha:int2"},
        {"attackmulset defencemulset", "value=1", "value:float"},
        {"statetypeset", "", "statetype:statetype value:statetype movetype:movetype physics:physics"},
        {"hitby nothitby", "value=SCA", "value:attr value2:attr< time:int"},
        {"hitfallset", "", "value:int velocity:float2"},
        {"hitvelset", "", "x:int y:int"},
        {"assertspecial", "flag=nobg", "flag:special flag2:special flag3:special"},
        {"zoom", "", "pos:float2 scale:float lag:float"},
        {"hitdef", "", "@hit"},
        {"reversaldef", "reversal.attr=SCA", "@hit reversal.attr:attr"},
        {"hitoverride", "", "attr:attr stateno:int time:int forceair:int slot:int"},
        {"projectile", "",
         "@hit projid:int projanim:int projhitanim:int projremanim:int projcancelanim:int offset:int2 "
         "postype:postype velocity:float2 remvelocity:float2 velmul:float2 accel:float2 projscale:float2 "
         "projhits:int projpriority:int projremove:int projremovetime:int projmisstime:int "
         "projshadow:int3 projsprpriority:int projedgebound:int projstagebound:int projheightbound:int2 "
         "pausemovetime:int supermovetime:int ownpal:int remappal:int2 "
         "afterimage.@afterimage<afterimage.time=1"},
        {"helper", "",
         "helpertype:helpertype name:name id:int pos:float2 postype:postype facing:int stateno:int "
         "keyctrl:int ownpal:int remappal:int2 pausemovetime:int supermovetime:int size.xscale:float "
         "size.yscale:float size.ground.back:int size.ground.front:int size.air.back:int "
         "size.air.front:int size.height:int size.proj.doscale:int size.shadowoffset:int "
         "size.head.pos:int2 size.mid.pos:int2"},
        {"destroyself", "", "recursive:int removeexplods:int"},
        {"bindtoparent bindtoroot", "", "time:int pos:float2 facing:int"},
        {"targetbind", "", "time:int pos:float2 id:int"},
        {"bindtotarget", "", "time:int id:int pos:bindpos"},
        {"targetstate targetpoweradd", "value=0", "value:int id:int"},
        {"targetlifeadd", "value=0", "value:int kill:int absolute:int id:int"},
        {"targetvelset targetveladd", "", "x:float y:float z:float id:int"},
        {"targetfacing", "", "value:int id:int"},
        {"targetdrop", "", "excludeid:int keepone:int"},
        {"explod modifyexplod", "", "@explod"},
        {"removeexplod", "", "id:int"},
        {"explodbindtime", "", "id:int time:int value:int"},
        {"afterimage", "", "@afterimage"},
        {"afterimagetime", "time=1", "time:int value:int<"},
        {"envshake", "", "@shake"},
        {"envcolor", "", "value:exact3 time:int under:int"},
        {"gamemakeanim", "", "value:int under:int pos:float2 random:int"},
        {"makedust", "", "pos:int2 pos2:float2 spacing:int"},
        {"pause", "", "@pause"},
        {"superpause", "",
         "@pause anim:soundvalue pos:float2 darken:int p2defmul:float poweradd:int unhittable:int "
         "sound:sound"},
        {"palfx bgpalfx allpalfx", "", "@palfx"},
        {"remappal", "dest=1,1", "source:int2 dest:int2"},
        {"playsnd", "value=0,0",
         "value:sound volume:int volumescale:float channel:int lowpriority:int freqmul:float loop:int "
         "pan:int "
         "abspan:int"},
        {"stopsnd", "channel=0", "channel:int"},
        {"sndpan", "channel=0", "channel:int pan:int abspan:int"},
    };
    return c;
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

void Expand(const std::string &list, const std::string &prefix, const std::vector<std::string> &extra,
            std::vector<ControllerParam> &out) {
    std::istringstream in(list);
    std::string entry;
    while (in >> entry) {
        std::string head = entry, lineSpec;
        const size_t lt = entry.find('<');
        const bool own = lt != std::string::npos;
        if (own) {
            head = entry.substr(0, lt);
            lineSpec = entry.substr(lt + 1);
        }
        std::vector<std::string> lines = LinesOf(lineSpec, prefix);
        lines.insert(lines.end(), extra.begin(), extra.end());
        const size_t at = head.find('@');
        if (at != std::string::npos) {
            Expand(Groups().at(head.substr(at + 1)), prefix + head.substr(0, at), lines, out);
            continue;
        }
        const size_t colon = head.find(':');
        ControllerParam p;
        p.key = prefix + head.substr(0, colon);
        p.kind = colon == std::string::npos ? std::string() : head.substr(colon + 1);
        p.ownLines = own || !extra.empty();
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
        std::map<std::string, ControllerParams> t;
        for (const ControllerLists &c : Lists()) {
            ControllerParams ec;
            ec.base = LinesOf(c.base, "");
            Expand(c.params, "", {}, ec.params);
            std::istringstream names(c.types);
            std::string name;
            while (names >> name)
                t[name] = ec;
        }
        return t;
    }();
    return table;
}

} // namespace tkt
