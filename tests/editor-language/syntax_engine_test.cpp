// The shipped syntax description against the engine: every trigger the
// engine's compiler accepts is in the description and every trigger of the
// description is one the compiler accepts; the names of const(), gethitvar()
// and stagevar() likewise; every state controller type of the reader's table.
// The engine's header first: Qt's headers define "slots" as a keyword.
#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/characters/sctrl/sctrl.h"

#include <QRegularExpression>

#include "editor/language/qtarkosyntaxproperties.h"
#include "tests/editor-language/syntax_support.h"

namespace {

QTarkoSyntaxProperties &shipped() {
    static QTarkoSyntaxProperties p;
    static bool loaded = p.load(editorDataFolder() + "/syntax_tarko.xml");
    EXPECT_TRUE(loaded);
    return p;
}

// The description's trigger that the editor matches for a name, as its
// checker does: plain names without regard to case, patterns as a whole.
QString describedTrigger(const QString &name) {
    const QSyntaxParamTable &t = shipped().triggers;
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (it->format == QSyntaxParam::RegExp) {
            const QRegularExpression re(QRegularExpression::anchoredPattern(it->pattern),
                                        QRegularExpression::CaseInsensitiveOption);
            if (re.match(name).hasMatch()) return it.key();
        } else if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    return QString();
}

struct EngineTriggers {
    QStringList plain, prefixed;
    EngineTriggers() {
        int prefix = 0;
        for (int i = 0; const char *n = Trig_Name(i, &prefix); ++i)
            (prefix ? prefixed : plain) << QString::fromLatin1(n);
    }
};

} // namespace

TEST(SyntaxAgainstEngine, EveryEngineTriggerIsDescribed) {
    const EngineTriggers engine;
    ASSERT_GT(engine.plain.size(), 100);
    ASSERT_EQ(engine.prefixed, (QStringList{"win", "lose", "projhit", "projguarded", "projcontact"}));
    for (const QString &n : engine.plain)
        EXPECT_FALSE(describedTrigger(n).isEmpty()) << n.toStdString();
    // The names with a parameter in them, in the forms the compiler reads.
    for (const char *n : {"win", "winko", "wintime", "lose", "loseko", "losetime", "projhit", "projhit1200",
                          "projguarded", "projguarded7", "projcontact", "projcontact12"})
        EXPECT_FALSE(describedTrigger(QLatin1String(n)).isEmpty()) << n;
}

TEST(SyntaxAgainstEngine, EveryDescribedTriggerIsTheEngines) {
    const EngineTriggers engine;
    const QSyntaxParamTable &t = shipped().triggers;
    for (auto it = t.begin(); it != t.end(); ++it) {
        const QString name = it.key();
        SCOPED_TRACE(name.toStdString());
        if (it->format == QSyntaxParam::RegExp) {
            // A pattern stands for a prefixed name followed by its digits.
            const QRegularExpression re(QRegularExpression::anchoredPattern(it->pattern),
                                        QRegularExpression::CaseInsensitiveOption);
            EXPECT_TRUE(engine.prefixed.contains(name));
            EXPECT_TRUE(re.match(name + QStringLiteral("15")).hasMatch());
            EXPECT_FALSE(re.match(name + QStringLiteral("x")).hasMatch());
            continue;
        }
        bool accepted = engine.plain.contains(name);
        for (const QString &p : engine.prefixed)
            if (!accepted && name.startsWith(p)) {
                const QString rest = name.mid(p.size());
                // win and lose take "ko" or "time"; the projectile names only digits.
                accepted = (p == "win" || p == "lose") ? (rest.isEmpty() || rest == "ko" || rest == "time")
                                                       : QRegularExpression("^\\d*$").match(rest).hasMatch();
            }
        EXPECT_TRUE(accepted);
    }
}

TEST(SyntaxAgainstEngine, VersionLimitsOfTriggers) {
    // Triggers the compiler refuses below a character version.
    const struct {
        const char *name;
        quint32 minVersion;
    } cases[] = {{"ailevel", 0x01000000},     {"stagevar", 0x01000000},     {"camerazoom", 0x01010000},
                 {"screenwidth", 0x01010000}, {"screenheight", 0x01010000}, {"backedge", 0x01010000},
                 {"frontedge", 0x01010000},   {"leftedge", 0x01010000},     {"rightedge", 0x01010000},
                 {"topedge", 0x01010000},     {"bottomedge", 0x01010000},   {"time", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(shipped().triggers.value(QLatin1String(c.name)).minVersion, c.minVersion) << c.name;
}

TEST(SyntaxAgainstEngine, NamesOfConstGethitvarAndStagevar) {
    QStringList engineConsts;
    for (int i = 0; const char *n = Const_Name(i); ++i)
        engineConsts << QString::fromLatin1(n);
    EXPECT_EQ(shipped().constants.value("const"), engineConsts);
    EXPECT_EQ(shipped().triggers.value("const").type, quint32(QSyntaxParam::Const));

    const QStringList ghv = shipped().constants.value("gethitvar");
    EXPECT_EQ(ghv.size(), 35); // the 36 fields less the one only older characters read
    for (const QString &n : ghv) {
        int index = -1, isFloat = 0;
        EXPECT_TRUE(GetHitVar_Lookup(n.toLatin1().constData(), 0, &index, &isFloat)) << n.toStdString();
    }
    EXPECT_EQ(shipped().constants.value("stagevar"),
              (QStringList{"info.name", "info.displayname", "info.author"}));
}

// The type names the engine's controller reader accepts (its type table), without regard
// to case, are the description's state controllers; and each controller's version is the
// lowest character version for which the reader takes the type.
TEST(SyntaxAgainstEngine, EveryStateControllerType) {
    QStringList engine;
    for (int i = 0; i < SCtrl_TypeNameCount(); ++i)
        engine << QString::fromLatin1(SCtrl_TypeName(i));
    ASSERT_GT(engine.size(), 80);
    QStringList described;
    for (const QSyntaxController *c : shipped().stateControllers)
        described << c->name.toLower();
    engine.sort();
    described.sort();
    EXPECT_EQ(described, engine);
    const quint32 versions[] = {0, TK_VERSION_1_0, TK_VERSION_1_1};
    for (const QSyntaxController *c : shipped().stateControllers) {
        const int code = SCtrl_TypeCode(c->name.toLower().toLatin1().constData());
        quint32 lowest = 0xffffffffu;
        for (quint32 v : versions)
            if (lowest == 0xffffffffu && SCtrl_TypeAllowed(code, v)) lowest = v;
        EXPECT_EQ(c->minVersion, lowest) << c->name.toStdString();
    }
    // The gates the reader keeps: VictoryQuote from 1.0, Zoom from 1.1.
    EXPECT_FALSE(SCtrl_TypeAllowed(SCtrl_TypeCode("victoryquote"), 0x00ffffffu));
    EXPECT_TRUE(SCtrl_TypeAllowed(SCtrl_TypeCode("victoryquote"), TK_VERSION_1_0));
    EXPECT_FALSE(SCtrl_TypeAllowed(SCtrl_TypeCode("zoom"), TK_VERSION_1_0));
    EXPECT_TRUE(SCtrl_TypeAllowed(SCtrl_TypeCode("zoom"), TK_VERSION_1_1));
}

// The checker against the engine's expression compiler: each trigger line of
// the corpus (the forms the state-language tests compile, and some the
// compiler refuses) gives no problem in the checker exactly where the engine
// accepts it, except for the lines listed with the reason they differ.
TEST(SyntaxAgainstEngine, CheckerAgreesWithTheCompiler) {
    installRoleColours();
    const struct {
        const char *text;
        const char *differs; // why checker and compiler disagree, null when they agree
    } corpus[] = {
        {"1 = 1", nullptr},
        {"2 != 3 && 2.5 > 3", nullptr},
        {"!0 || 0.5 && 2", nullptr},
        {"!!3", nullptr},
        {"1 ^^ 0", nullptr},
        {"7 & 3 | 8 ^ 1", nullptr},
        {"2 ** 10 % 7", nullptr},
        {"-(3 + 4) * 2 / 5", nullptr},
        {"time = [1, 10)", nullptr},
        {"time = (1, 10]", nullptr},
        {"time != [0, 5]", nullptr},
        {"var(1) := 5", nullptr},
        {"fvar(2) := 2.5", nullptr},
        {"var(59) + fvar(39) + sysvar(4) + sysfvar(0)", nullptr},
        {"Time > 10 && Vel X < 0.5", nullptr},
        {"pos y >= -20", nullptr},
        {"p2bodydist x < 30", nullptr},
        {"AnimElem = 3, >= 0", nullptr},
        {"AnimElem = 3", nullptr},
        {"timemod = 4, 0", nullptr},
        {"command = \"QCF_x\"", nullptr},
        {"command != \"QCF_x\"", nullptr},
        {"statetype = S", nullptr},
        {"p2movetype != H", nullptr},
        {"hitdefattr = SCA, NA, SP", nullptr},
        {"teammode = simul", nullptr},
        {"name = \"Tester\"", nullptr},
        {"p2name != \"Other\"", nullptr},
        {"const(data.life) > 0", nullptr},
        {"const(velocity.walk.fwd.x)", nullptr},
        {"gethitvar(fall.envshake.time)", nullptr},
        {"stagevar(info.name) = \"Stage\"", nullptr},
        {"ifelse(var(1), 2, 3)", nullptr},
        {"cond(1, 2, 3)", nullptr},
        {"log(2, 8) + ln(1) + abs(-2) + floor(1.5) + ceil(1.5)", nullptr},
        {"sin(pi) + cos(e) + atan(1)", nullptr},
        {"numexplod(5) + numexplod + numhelper(2) + numtarget", nullptr},
        {"ishelper(3) || ishelper", nullptr},
        {"animexist(200) && selfanimexist(0)", nullptr},
        {"projhit1200 = 1, < 5", nullptr},
        {"projcontact = 1", nullptr},
        {"winko || wintime || win || lose || losetime", nullptr},
        {"root, life > 0", nullptr},
        {"parent, var(3) = 1", nullptr},
        {"helper(1200), pos x", nullptr},
        {"helper, time", nullptr},
        {"target(5), stateno", nullptr},
        {"enemynear(1), life", nullptr},
        {"playerid(56), time", nullptr},
        {"ailevel > 0 && camerazoom >= 1.0", nullptr},
        {"random % 100 < 50", nullptr},
        {"gametime + roundno + tickspersecond", nullptr},
        // refused by both
        {"1 +", nullptr},
        {"(1 + 2", nullptr},
        {"nosuchtrigger", nullptr},
        {"const(data.nothing)", nullptr},
        {"statetype = Q", nullptr},
        {"pos z", nullptr},
        {"ifelse(1, 2)", nullptr},
        {"command = QCF_x", nullptr},
        {"time = [1, 10", nullptr},
        {"teammode = double", nullptr},
        {"gethitvar(nothing)", nullptr},
        {"movetype = Ax", nullptr},
        // where they differ
        {"command = \"missing\"", "the checker does not know the labels of the command file"},
        {"animelem = 0", "the compiler refuses element 0; the checker reads any integer"},
        {"timemod = 0, 0", "the compiler refuses the divisor 0; the checker reads any integer"},
        {"playerid, time", "the checker lets the redirection go without its argument"},
        {"winkoz",
         "the compiler reads any name that begins with winko; the checker knows the listed names only"},
    };
    QTarkoSyntaxProperties &definition = shipped();
    CharData chr{};
    chr.tarkoversion = 0x01010000;
    char label[] = "QCF_x";
    char *labels[] = {label};
    int indexes[] = {0};
    chr.cmdCount = 1;
    chr.cmdLabels = labels;
    chr.cmdIndex = indexes;
    for (const auto &c : corpus) {
        SCOPED_TRACE(c.text);
        Expr e{};
        const bool engine = Expr_Compile(c.text, &e, &chr, nullptr, EXPR_KIND_ANY) == 1;
        Expr_Free(&e);
        TarkoDocument doc(QStringLiteral("[Statedef 0]\n[State 0, 1]\ntype = null\ntrigger1 = ") +
                              QString::fromUtf8(c.text),
                          &definition);
        const QString problems = problemsOf(doc.line(3));
        const bool checker = problems.isEmpty();
        if (c.differs)
            EXPECT_NE(engine, checker) << "compiler " << engine << ", checker: " << problems.toStdString();
        else
            EXPECT_EQ(engine, checker) << "compiler " << engine << ", checker: " << problems.toStdString();
    }
}

// A state file and a stage definition in the forms the engine reads check
// without a problem against the shipped description.
TEST(SyntaxAgainstEngine, ShippedDescriptionChecksAStateFileAndAStage) {
    const char *const text = R"([Statedef 200]
type = S
movetype = A
physics = S
juggle = 1
velset = 0, 0
ctrl = 0
anim = 200
poweradd = 20
sprpriority = 2

[State 200, sound]
type = PlaySnd
trigger1 = Time = 1
value = S0, 0
channel = 1

[State 200, hit]
type = HitDef
trigger1 = AnimElem = 2
attr = S, NA
damage = 23, 0
animtype = Light
guardflag = MA
hitflag = MAF
priority = 3, Hit
pausetime = 8, 8
sparkno = S1
sparkxy = -10, -76
hitsound = S5, 0
guardsound = S6, 0
ground.type = High
ground.slidetime = 5
ground.hittime = 11
ground.velocity = -4
air.velocity = -1.3, -3
fall = 0

[State 200, spark]
type = Explod
trigger1 = MoveHit = 1
anim = F5000
pos = 20, -60
postype = p1
removetime = -2
scale = 0.5, 0.5

[State 200, var]
type = VarSet
trigger1 = Time = 0
var(1) = 0

[State 200, var2]
type = VarAdd
trigger1 = Time = 3
v = 2
value = 1

[State 200, pos]
type = PosAdd
trigger1 = AnimElem = 3
x = 5 * (const(size.xscale) > 0)

[State 200, helper]
type = Helper
trigger1 = Time = 4
helpertype = normal
name = "Spark"
id = 1200
stateno = 1200
pos = 0, 0
postype = p1

[State 200, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1
)";
    const char *const stage = R"([Info]
name = "Test Stage"
displayname = "Test Stage"
author = "tarko"

[Camera]
startx = 0
starty = 0
boundleft = -150
boundright = 150
boundhigh = -25
verticalfollow = 0.2
tension = 50
zoomout = 1.0

[PlayerInfo]
p1startx = -70
p1starty = 0
p1facing = 1
p2startx = 70
p2starty = 0
p2facing = -1
leftbound = -1000
rightbound = 1000

[Bound]
screenleft = 15
screenright = 15

[StageInfo]
zoffset = 200
localcoord = 320, 240
autoturn = 1
resetbg = 1
xscale = 1
yscale = 1

[Shadow]
intensity = 96
color = 0, 0, 0
yscale = 0.4
fade.range = 0, 0

[Music]
bgmusic = sound/stage.wav
bgmvolume = 100

[BGDef]
spr = stage.sff
debugbg = 0

[BG Sky]
type = normal
spriteno = 0, 0
start = 0, 0
delta = 0.5, 0.5
tile = 1, 0
trans = add
mask = 0

[BG Floor]
type = parallax
spriteno = 1, 0
start = 0, 200
delta = 1, 1
xscale = 1, 1.5
yscalestart = 100

[BGCtrlDef Clouds]
looptime = 600
ctrlid = 1

[BGCtrl Move]
type = VelSet
time = 0
x = 0.5

[BGCtrl Show]
type = Visible
time = 100, 200
value = 0
)";
    for (const char *file : {text, stage}) {
        TarkoDocument doc(QString::fromUtf8(file), &shipped());
        QStringList found;
        for (QTextBlock b = doc.document.firstBlock(); b.isValid(); b = b.next())
            if (!problemsOf(b).isEmpty()) found << QStringLiteral("%1: %2").arg(b.text(), problemsOf(b));
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
}
