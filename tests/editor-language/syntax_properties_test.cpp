// The engine syntax description reader: version packing, element forms,
// replacement rules, wrong roots and the limits of the controller lists.
#include <QDomDocument>

#include "editor/settings/shellhelpers.h"
#include "tests/editor-language/syntax_support.h"

namespace {

// The root is a parameter so that a test can build a well-formed file that the loader must still
// refuse. The body is inserted unchanged and has to bring its own escaping.
QByteArray syntaxXml(const QByteArray &body, const QByteArray &root = "syntax") {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE ZWQSyntaxML>\n<" + root + ">\n" + body + "</" + root + ">\n";
}

// A prompt that records the boxes it is asked to show.
struct RecordingPrompt : QUserPrompt {
    QStringList titles;
    // Answers at once, so a load that reports an error runs on without a user. The text, icon and
    // buttons are ignored; the titles suffice to tell whether a box came up and which one.
    Button ask(Icon, const QString &title, const QString &, Buttons, Button) override {
        titles << title;
        return Ok;
    }
};

} // namespace

TEST(SyntaxProperties, PacksVersions) {
    // Each part fills one byte, starting from the highest: "1.2.3" gives 0x01020300, and the parts
    // are decimal, so "10.20" gives 0x0a14 in the upper half. A version needs two to four parts.
    // One part, five parts, an empty part or a letter makes the whole result 0.
    const struct {
        const char *text;
        quint32 packed;
    } cases[] = {{"1.0", 0x01000000},
                 {"1.1", 0x01010000},
                 {"1.2.3", 0x01020300},
                 {"2.1.3.4", 0x02010304},
                 {"", 0},
                 {"1", 0},
                 {"1.x", 0},
                 {"1.1.", 0},
                 {"a1.1", 0},
                 {"1.1.1.1.1", 0},
                 {"10.20", 0x0a140000}};
    for (const auto &c : cases)
        EXPECT_EQ(QTarkoSyntaxProperties::packVersion(QString::fromLatin1(c.text)), c.packed) << c.text;
}

TEST(SyntaxProperties, ReadsEveryElementForm) {
    QTemporaryDir dir;
    // The fixture repeats names on purpose, in the constants, the parameters and the triggers,
    // because repetition is treated differently in each place. It ends with an element the reader
    // does not know, which must not make the load fail.
    const QString path = writeFile(dir, "s.xml", syntaxXml(R"(
  <consts name="const"><const name="data.life"/><const name="data.power"/><const name="data.life"/></consts>
  <state_controller name="VarSet" minver="1.0" deprecated="1.1">
    <param name="v" type="int"/>
    <param name="var" type="exp" format="idexp"/>
    <param name="anything"/>
    <param name="flags" type="value" reg_exp="[hl]+"/>
    <param name="count" type="intn" max="3"/>
    <param name="count2" type="intn"/>
    <param name="pattern" type="exp" format="regexp" fmt_reg_exp="p\d+" reg_exp="ignored"/>
    <param name="v" type="float"/>
  </state_controller>
  <bg_controller name="Normal"><param name="start" type="int2"/></bg_controller>
  <bg_control name="VelSet"/>
  <fnt_def name="Bitmap"/>
  <trigger name="pos" type="value" reg_exp="x|y"/>
  <trigger name="time"/>
  <trigger name="stagevar" type="const" minver="1.0"/>
  <trigger name="projhit" type="opint" format="regexp" fmt_reg_exp="projhit\d*"/>
  <trigger name="statetype" type="valueeq" reg_exp="s|c"/>
  <trigger name="statetype" type="opStr"/>
  <data name="life" type="int"/>
  <camera name="bound" type="int2" minver="1.1"/>
  <bg_control_def name="looptime" type="int"/>
  <scene_def name="spr" type="string"/>
  <unknown name="x" type="int"/>
)"));
    QTarkoSyntaxProperties p;
    ASSERT_TRUE(p.load(path));

    // Constants form a plain list in document order, so the repeated "data.life" stays.
    EXPECT_EQ(p.constants.value("const"), (QStringList{"data.life", "data.power", "data.life"}));
    ASSERT_EQ(p.stateControllers.size(), 1);
    const QSyntaxController *c = p.stateControllers[0];
    EXPECT_EQ(c->name, QStringLiteral("VarSet"));
    EXPECT_EQ(c->minVersion, 0x01000000u);
    EXPECT_EQ(c->deprecatedVersion, 0x01010000u);
    EXPECT_EQ(c->deprecatedText, QStringLiteral("1.1"));
    // Eight param elements give seven entries, as "v" occurs twice.
    EXPECT_EQ(c->params.size(), 7);
    EXPECT_EQ(c->params.value("v").type, quint32(QSyntaxParam::Float))
        << "a later param replaces the earlier";
    EXPECT_EQ(c->params.value("var").format, quint32(QSyntaxParam::IdExp));
    // A parameter without a type attribute is accepted and gets the type None.
    EXPECT_EQ(c->params.value("anything").type, quint32(QSyntaxParam::None));
    EXPECT_EQ(c->params.value("flags").pattern, QStringLiteral("[hl]+"));
    // For "intn" the pattern field carries the max attribute as text. Without max, as in count2,
    // it is "1".
    EXPECT_EQ(c->params.value("count").pattern, QStringLiteral("3"));
    EXPECT_EQ(c->params.value("count2").pattern, QStringLiteral("1"));
    EXPECT_EQ(c->params.value("pattern").format, quint32(QSyntaxParam::RegExp));
    // With the regexp format the pattern comes from fmt_reg_exp, and a reg_exp beside it is
    // ignored.
    EXPECT_EQ(c->params.value("pattern").pattern, QStringLiteral("p\\d+"));

    // The element names are easily confused: bg_controller fills bgTypes, and bg_control fills
    // bgControllers.
    ASSERT_EQ(p.bgTypes.size(), 1);
    EXPECT_EQ(p.bgTypes[0]->params.value("start").type, quint32(QSyntaxParam::Int2));
    ASSERT_EQ(p.bgControllers.size(), 1);
    ASSERT_EQ(p.fontDefTypes.size(), 1);

    // Six trigger elements share five names.
    EXPECT_EQ(p.triggers.size(), 5);
    EXPECT_EQ(p.triggers.value("pos").type, quint32(QSyntaxParam::Value));
    EXPECT_EQ(p.triggers.value("pos").pattern, QStringLiteral("x|y"));
    EXPECT_EQ(p.triggers.value("time").type, quint32(QSyntaxParam::None));
    EXPECT_EQ(p.triggers.value("stagevar").type, quint32(QSyntaxParam::Const));
    EXPECT_EQ(p.triggers.value("stagevar").minVersion, 0x01000000u);
    EXPECT_EQ(p.triggers.value("projhit").pattern, QStringLiteral("projhit\\d*"));
    EXPECT_EQ(p.triggers.value("projhit").type, quint32(QSyntaxParam::OpInt));
    // Two triggers of one name: the second replaces the first.
    EXPECT_EQ(p.triggers.value("statetype").type, quint32(QSyntaxParam::OpStr));
    // The replacement is complete: the "s|c" of the first statetype does not carry over to the
    // second, which has no pattern.
    EXPECT_TRUE(p.triggers.value("statetype").pattern.isEmpty());

    EXPECT_EQ(p.data.value("life").type, quint32(QSyntaxParam::Int));
    EXPECT_EQ(p.camera.value("bound").minVersion, 0x01010000u);
    EXPECT_EQ(p.bg_control_def.size(), 1);
    EXPECT_EQ(p.scene_def.value("spr").type, quint32(QSyntaxParam::String));
}

TEST(SyntaxProperties, TypeCodesOfParametersAndTriggers) {
    // The position in this list is the expected code, "int" being 0 and "value" 24. An entry
    // inserted or moved shifts the codes of those after it.
    const char *const paramTypes[] = {"int",          "int2",       "int3",      "intn",       "intfloat3",
                                      "intfloat3opt", "float",      "float2",    "float2opt",  "float3",
                                      "exp",          "exp2",       "exp2value", "exp3",       "exp4",
                                      "expn",         "exp2opt",    "exp3nil",   "string",     "strexp",
                                      "strexp2",      "strexp2nil", "expstr",    "expstrexp2", "value"};
    QByteArray body;
    // The count has to follow the length of paramTypes, here and in the loop that checks the
    // results.
    for (int i = 0; i < 25; ++i)
        body +=
            QByteArray("<data name=\"p") + QByteArray::number(i) + "\" type=\"" + paramTypes[i] + "\"/>\n";
    // Type names are case-sensitive: "Int" is unknown and gets the code 33.
    body += "<data name=\"bad\" type=\"Int\"/>\n";
    // Triggers share some codes with parameters, such as 10 for "exp" and 24 for "value", and add
    // their own from 25 to 32. Names known to parameters are not all valid here: "int" falls to
    // the unknown code 33, as does "opstr", which differs from "opStr" by case alone.
    const struct {
        const char *type;
        quint32 code;
    } triggerTypes[] = {{"exp", 10},     {"exp2", 11},  {"exp3", 13},   {"value", 24},   {"nilexp", 25},
                        {"expopt", 26},  {"opint", 27}, {"opint2", 28}, {"op2int2", 29}, {"opStr", 30},
                        {"valueeq", 31}, {"const", 32}, {"int", 33},    {"opstr", 33}};
    // The name is built from the type, so each case has a table entry of its own, and "t_opStr"
    // and "t_opstr" stay apart.
    for (const auto &t : triggerTypes)
        body += QByteArray("<trigger name=\"t_") + t.type + "\" type=\"" + t.type + "\"/>\n";
    QTemporaryDir dir;
    QTarkoSyntaxProperties p;
    ASSERT_TRUE(p.load(writeFile(dir, "t.xml", syntaxXml(body))));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(p.data.value(QStringLiteral("p%1").arg(i)).type, quint32(i)) << paramTypes[i];
    EXPECT_EQ(p.data.value("bad").type, 33u);
    for (const auto &t : triggerTypes)
        EXPECT_EQ(p.triggers.value(QStringLiteral("t_") + t.type).type, t.code) << t.type;
}

TEST(SyntaxProperties, FailuresAndSecondLoads) {
    QTemporaryDir dir;
    RecordingPrompt prompt;
    // Installed before the first load so that the malformed file below is recorded here instead of
    // opening a real box.
    QUserPrompt::install(&prompt);
    QTarkoSyntaxProperties p;
    // Fills the lists and the tables alike, so that the second load can show which of them start
    // afresh.
    const QString first = writeFile(dir, "a.xml", syntaxXml(R"(
  <state_controller name="A"/><state_controller name="B"/>
  <bg_controller name="Normal"/><bg_control name="Visible"/><fnt_def name="Bitmap"/>
  <trigger name="time"/><data name="life" type="int"/><consts name="const"><const name="x"/></consts>)"));
    ASSERT_TRUE(p.load(first));

    // A second load replaces the controller lists and adds to the tables.
    const QString second = writeFile(dir, "b.xml", syntaxXml(R"(
  <state_controller name="C"/><trigger name="anim"/><data name="power" type="int"/>
  <consts name="const"><const name="y"/></consts>)"));
    ASSERT_TRUE(p.load(second));
    ASSERT_EQ(p.stateControllers.size(), 1);
    EXPECT_EQ(p.stateControllers[0]->name, QStringLiteral("C"));
    // The second file has no bg_controller, yet the list is emptied: a load clears the controller
    // lists whether or not it has something to put in them.
    EXPECT_TRUE(p.bgTypes.isEmpty());
    // The keys come out sorted, so "anim" stands before "time" although it was loaded later.
    EXPECT_EQ(p.triggers.keys(), (QStringList{"anim", "time"}));
    EXPECT_EQ(p.data.keys(), (QStringList{"life", "power"}));
    // Constants of a name seen before are appended to its list, in load order.
    EXPECT_EQ(p.constants.value("const"), (QStringList{"x", "y"}));

    // A missing file changes nothing and shows nothing.
    EXPECT_FALSE(p.load(dir.filePath("missing.xml")));
    // The lists are cleared only once a file has been read and parsed, so controller "C" is still
    // there.
    EXPECT_EQ(p.stateControllers.size(), 1);
    // Malformed XML: the loader's box, then false; the lists stay.
    EXPECT_FALSE(p.load(writeFile(dir, "bad.xml", "<syntax><trigger name=\"x\"></syntax>")));
    // Comparing the whole list also shows that the missing file before this one brought up no box.
    EXPECT_EQ(prompt.titles, QStringList{"XML"});
    EXPECT_EQ(p.stateControllers.size(), 1);
    // A wrong root empties the controller lists, keeps the tables, gives false.
    EXPECT_FALSE(p.load(writeFile(dir, "root.xml", syntaxXml("<state_controller name=\"D\"/>", "grammar"))));
    EXPECT_TRUE(p.stateControllers.isEmpty());
    EXPECT_TRUE(p.bgTypes.isEmpty());
    // "anim" and "time" from the two good loads are still there.
    EXPECT_EQ(p.triggers.size(), 2);
    // The count has not grown, so a wrong root is refused without a box.
    EXPECT_EQ(prompt.titles.size(), 1);
    // The prompt is a local object and must not stay installed after the test returns.
    QUserPrompt::install(nullptr);
}

// Block states carry a controller's index: 33 + i for state controllers (up to
// 199), 200 + i for background types (up to 209), 210 + i for background
// controllers (up to 249). Entries past these limits are refused, so that no
// section takes the state of another.
TEST(SyntaxProperties, RefusesControllersPastTheBlockStateLimits) {
    // The ranges leave room for 167, 10 and 40 entries: 199 - 33 + 1, 209 - 200 + 1 and 249 - 210
    // + 1. The counts below exceed each of them, while the font types take no block state from
    // these ranges.
    QByteArray body;
    for (int i = 0; i < 170; ++i)
        body += "<state_controller name=\"S" + QByteArray::number(i) + "\"/>\n";
    for (int i = 0; i < 12; ++i)
        body += "<bg_controller name=\"T" + QByteArray::number(i) + "\"/>\n";
    for (int i = 0; i < 45; ++i)
        body += "<bg_control name=\"C" + QByteArray::number(i) + "\"/>\n";
    for (int i = 0; i < 60; ++i)
        body += "<fnt_def name=\"F" + QByteArray::number(i) + "\"/>\n";
    QTemporaryDir dir;
    QTarkoSyntaxProperties p;
    // Entries past a limit are dropped without making the load fail.
    ASSERT_TRUE(p.load(writeFile(dir, "many.xml", syntaxXml(body))));
    ASSERT_EQ(p.stateControllers.size(), 167);
    // The first entries are the ones kept. S166 takes the last free state, 33 + 166 = 199, just as
    // T9 takes 209 and C39 takes 249.
    EXPECT_EQ(p.stateControllers.last()->name, QStringLiteral("S166"));
    ASSERT_EQ(p.bgTypes.size(), 10);
    EXPECT_EQ(p.bgTypes.last()->name, QStringLiteral("T9"));
    ASSERT_EQ(p.bgControllers.size(), 40);
    EXPECT_EQ(p.bgControllers.last()->name, QStringLiteral("C39"));
    // No limit applies to font types at this size; the 60 entries are all kept.
    EXPECT_EQ(p.fontDefTypes.size(), 60);
}

TEST(SyntaxProperties, ShippedDescriptionStaysWithinTheLimits) {
    // Counted in the file itself: the loader would hide entries past a limit.
    QFile file(editorDataFolder() + "/syntax_tarko.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&file));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("syntax"));
    // elementsByTagName matches whole names at any depth below the root, so counting "bg_control"
    // does not take in the "bg_controller" elements.
    auto count = [&](const char *tag) { return root.elementsByTagName(QLatin1String(tag)).size(); };
    // The upper limits would also hold for a file without controllers, so this makes sure that
    // there is something to count.
    EXPECT_GT(count("state_controller"), 0);
    EXPECT_LE(count("state_controller"), 167);
    EXPECT_LE(count("bg_controller"), 10);
    EXPECT_LE(count("bg_control"), 40);
}
