// The shipped syntax description against the engine: every trigger the
// engine's compiler accepts is in the description and every trigger of the
// description is one the compiler accepts; the names of const(), gethitvar()
// and stagevar() likewise; every state controller type.
// The engine's header first: Qt's headers define "slots" as a keyword.
#include "engine/statelang/expr.h"

#include <QRegularExpression>

#include "editor/project/qtarkosyntaxproperties.h"
#include "tests/editor-project/syntax_support.h"

namespace {

// The description is loaded on the first call and the one object is shared by the tests below,
// which only read it. A failed load is not retried: the stored result is checked again on each
// call, so each test that uses the description reports the failure itself. EXPECT is used because
// an ASSERT cannot stand in a function that returns a value.
QTarkoSyntaxProperties &shipped() {
    static QTarkoSyntaxProperties p;
    static bool loaded = p.load(editorDataFolder() + "/syntax_tarko.xml");
    EXPECT_TRUE(loaded);
    return p;
}

// The description's trigger that the editor matches for a name, as its
// checker does: plain names without regard to case, patterns as a whole.
QString describedTrigger(const QString &name) {
    // The table is walked from the start instead of looked up by key, since a name such as
    // "projhit1200" can be covered by a pattern without being a key itself. The first entry that
    // fits wins.
    const QSyntaxParamTable &t = shipped().triggers;
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (it->format == QSyntaxParam::RegExp) {
            // Anchoring makes the pattern cover the whole name. Without it a pattern would also
            // accept a longer name that merely contains a match.
            const QRegularExpression re(QRegularExpression::anchoredPattern(it->pattern),
                                        QRegularExpression::CaseInsensitiveOption);
            // The result is the entry's key, not the name asked for, so several names can give the
            // same answer.
            if (re.match(name).hasMatch()) return it.key();
        } else if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    // A null string means that no entry fits; the callers test for it with isEmpty().
    return QString();
}

// Collects the engine's trigger names in the engine's own order, split by the flag that Trig_Name
// hands back: names that stand alone go to plain, names that may be continued, such as "projhit"
// in "projhit12", go to prefixed.
struct EngineTriggers {
    QStringList plain, prefixed;
    EngineTriggers() {
        // Declared outside the loop, so the split relies on Trig_Name setting the flag for each
        // name it returns.
        int prefix = 0;
        // The table's length is not known here: the index runs up until Trig_Name returns null.
        for (int i = 0; const char *n = Trig_Name(i, &prefix); ++i)
            (prefix ? prefixed : plain) << QString::fromLatin1(n);
    }
};

} // namespace

TEST(SyntaxAgainstEngine, EveryEngineTriggerIsDescribed) {
    const EngineTriggers engine;
    // Guards the loop below, which would pass without checking anything if the engine's list came
    // back empty.
    ASSERT_GT(engine.plain.size(), 100);
    // The comparison includes the order, so a prefixed name that is added, removed or moved in the
    // engine stops the test here. The hand-written forms further down then need the same change,
    // because they are not derived from this list.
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
        // The key is compared with the engine's names with regard to case, unlike in
        // describedTrigger(), so the description must spell its keys as Trig_Name does.
        const QString name = it.key();
        SCOPED_TRACE(name.toStdString());
        if (it->format == QSyntaxParam::RegExp) {
            // A pattern stands for a prefixed name followed by its digits.
            const QRegularExpression re(QRegularExpression::anchoredPattern(it->pattern),
                                        QRegularExpression::CaseInsensitiveOption);
            // For a pattern entry the key has to be the bare prefixed name, because the two probes
            // below are built from it: for "projhit" they are "projhit15", which must match, and
            // "projhitx", which must not.
            EXPECT_TRUE(engine.prefixed.contains(name));
            EXPECT_TRUE(re.match(name + QStringLiteral("15")).hasMatch());
            EXPECT_FALSE(re.match(name + QStringLiteral("x")).hasMatch());
            continue;
        }
        // A key without a pattern is accepted either as a whole plain name or, failing that, as a
        // prefixed name with a permitted ending.
        bool accepted = engine.plain.contains(name);
        for (const QString &p : engine.prefixed)
            if (!accepted && name.startsWith(p)) {
                // For "winko" the prefix "win" leaves "ko", which is accepted; for "projhit"
                // nothing is left, and \d* accepts that too. A key like "winner" leaves "ner" and
                // fails.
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
        // The name is used as the key for the lookup below, so it has to be written as in the
        // description.
        const char *name;
        quint32 minVersion;
    } cases[] = {{"ailevel", 0x01000000},     {"stagevar", 0x01000000},     {"camerazoom", 0x01010000},
                 {"screenwidth", 0x01010000}, {"screenheight", 0x01010000}, {"backedge", 0x01010000},
                 {"frontedge", 0x01010000},   {"leftedge", 0x01010000},     {"rightedge", 0x01010000},
                 {"topedge", 0x01010000},     {"bottomedge", 0x01010000},   {"time", 0}};
    // The last row, "time", is the counterpart to the others: a trigger without a limit must carry
    // 0.
    for (const auto &c : cases)
        EXPECT_EQ(shipped().triggers.value(QLatin1String(c.name)).minVersion, c.minVersion) << c.name;
}

TEST(SyntaxAgainstEngine, NamesOfConstGethitvarAndStagevar) {
    QStringList engineConsts;
    for (int i = 0; const char *n = Const_Name(i); ++i)
        engineConsts << QString::fromLatin1(n);
    // List equality covers spelling, case and order, so the description has to list the constants
    // in the sequence in which Const_Name returns them.
    EXPECT_EQ(shipped().constants.value("const"), engineConsts);
    // The type is compared as a whole value, so an additional bit set beside Const would fail as
    // well.
    EXPECT_EQ(shipped().triggers.value("const").type, quint32(QSyntaxParam::Const));

    // These names are checked one by one against the engine's lookup, so unlike those of const
    // their order is free. The lookup alone would not notice a name left out of the description;
    // the count does.
    const QStringList ghv = shipped().constants.value("gethitvar");
    EXPECT_EQ(ghv.size(), 35); // the 36 fields less the one only older characters read
    for (const QString &n : ghv) {
        // The lookup needs somewhere to put its results, but only its return value matters here.
        int index = -1, isFloat = 0;
        EXPECT_TRUE(GetHitVar_Lookup(n.toLatin1().constData(), 0, &index, &isFloat)) << n.toStdString();
    }
    // Compared with a fixed list in this order; the engine is not asked for these names.
    EXPECT_EQ(shipped().constants.value("stagevar"),
              (QStringList{"info.name", "info.displayname", "info.author"}));
}

// The type names the engine's controller reader accepts. The engine's type
// table is not built yet; until it is, the list is held here as the reader is
// to accept it (91 names, case-insensitive).
TEST(SyntaxAgainstEngine, EveryStateControllerType) {
    // The order is free, as both sides are sorted before they are compared, but the entries must
    // stay in lower case because only the described names are lowered.
    const char *const engineTypes[] = {"null",
                                       "forcefeedback",
                                       "changestate",
                                       "selfstate",
                                       "turn",
                                       "varset",
                                       "varadd",
                                       "varrandom",
                                       "varrangeset",
                                       "lifeset",
                                       "lifeadd",
                                       "powerset",
                                       "poweradd",
                                       "ctrlset",
                                       "posset",
                                       "posadd",
                                       "posfreeze",
                                       "velset",
                                       "veladd",
                                       "velmul",
                                       "gravity",
                                       "offset",
                                       "hitby",
                                       "nothitby",
                                       "changeanim",
                                       "changeanim2",
                                       "playsnd",
                                       "stopsnd",
                                       "sndpan",
                                       "hitdef",
                                       "reversaldef",
                                       "projectile",
                                       "width",
                                       "screenbound",
                                       "sprpriority",
                                       "angledraw",
                                       "angleset",
                                       "angleadd",
                                       "anglemul",
                                       "trans",
                                       "targetbind",
                                       "bindtotarget",
                                       "targetstate",
                                       "targetpoweradd",
                                       "targetlifeadd",
                                       "targetvelset",
                                       "targetveladd",
                                       "targetfacing",
                                       "targetdrop",
                                       "attackdist",
                                       "playerpush",
                                       "hitfallset",
                                       "hitvelset",
                                       "hitfalldamage",
                                       "hitfallvel",
                                       "hitadd",
                                       "attackmulset",
                                       "defencemulset",
                                       "statetypeset",
                                       "hitoverride",
                                       "movehitreset",
                                       "victoryquote",
                                       "assertspecial",
                                       "zoom",
                                       "envshake",
                                       "fallenvshake",
                                       "envcolor",
                                       "gamemakeanim",
                                       "afterimage",
                                       "afterimagetime",
                                       "pause",
                                       "superpause",
                                       "makedust",
                                       "palfx",
                                       "bgpalfx",
                                       "allpalfx",
                                       "remappal",
                                       "explod",
                                       "removeexplod",
                                       "explodbindtime",
                                       "modifyexplod",
                                       "helper",
                                       "destroyself",
                                       "parentvarset",
                                       "parentvaradd",
                                       "displaytoclipboard",
                                       "appendtoclipboard",
                                       "clearclipboard",
                                       "bindtoparent",
                                       "bindtoroot",
                                       "tag"};
    // Lowering the names here makes the comparison independent of the case used in the
    // description.
    QStringList described;
    for (const QSyntaxController *c : shipped().stateControllers)
        described << c->name.toLower();
    QStringList engine;
    for (const char *n : engineTypes)
        engine << QLatin1String(n);
    // Catches an entry dropped from or added to the list above by accident, before it shows up as
    // a difference in the description.
    ASSERT_EQ(engine.size(), 91);
    // Sorted copies are compared, so a missing, surplus or repeated type on either side makes the
    // lists differ.
    QStringList sortedDescribed = described, sortedEngine = engine;
    sortedDescribed.sort();
    sortedEngine.sort();
    EXPECT_EQ(sortedDescribed, sortedEngine);
    // The reader's version gate.
    for (const QSyntaxController *c : shipped().stateControllers) {
        // compare() gives 0 for equal names. Two types have a minimum version and the rest must
        // have 0, so a limit given to another type, for example ChangeState, fails just as a
        // missing one on Zoom does.
        const quint32 expected = c->name.compare("VictoryQuote", Qt::CaseInsensitive) == 0 ? 0x01000000
                                 : c->name.compare("Zoom", Qt::CaseInsensitive) == 0       ? 0x01010000
                                                                                           : 0;
        EXPECT_EQ(c->minVersion, expected) << c->name.toStdString();
    }
}
