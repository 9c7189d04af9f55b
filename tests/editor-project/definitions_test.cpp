// The definition document: the project facts read at each outline refresh and
// the file references of a project.
#include <QSignalSpy>
#include <QTemporaryDir>

#include "editor/project/qdefinitions.h"
#include "tests/editor-project/documents_support.h"

namespace {

// Sets the text and refreshes at once (as the outline timer would a second later).
void setText(QDefinitions &doc, const QString &text) {
    doc.document()->setPlainText(text);
    doc.updateHierarchy();
}

QString dump(const QDefinitionFiles &f) {
    // The arguments are passed in one call, so a "%1" inside a file name would not be replaced by
    // a later argument.
    return QStringLiteral("spr=%1 air=%2 snd=%3 cmd=%4 pal=[%5] st=[%6]")
        .arg(f.name(QProjectFileType::SffFile), f.name(QProjectFileType::AirFile),
             f.name(QProjectFileType::SndFile), f.name(QProjectFileType::CmdFile), f.palettes.join(','),
             f.names(QProjectFileType::StateFile).join(','));
}

} // namespace

TEST(Definitions, VersionFromTheInfoSection) {
    const struct {
        const char *value;
        quint32 version;
    } cases[] = {
        {"1.1", 0x01010000},   {"1.0", 0x01000000},
        {"1.0.3", 0x01000300}, {"1.2.3.4", 0x01020304},
        {" 1.1 ", 0x01010000}, {"10.1", 0},
        {"2002,04,14", 0},     {"1", 0},
        {"1.1a", 0},           {"", 0},
    };
    QDefinitions doc(nullptr);
    QSignalSpy changed(&doc, &QDefinitions::versionChanged);
    // Starts from what a new document reports, so the first row expects a signal just when it
    // differs from that.
    quint32 previous = doc.version();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The parser is given trimmed text here, while the document below gets the value with its
        // spaces, so the row " 1.1 " also tests the trimming done by the document.
        EXPECT_EQ(QDefinitions::parseVersion(QString::fromLatin1(c.value).trimmed()), c.version);
        changed.clear();
        setText(doc, QStringLiteral("[Info]\nname = \"x\"\ntarkoversion = %1\n").arg(QLatin1String(c.value)));
        EXPECT_EQ(doc.version(), c.version);
        EXPECT_EQ(doc.processor()->version(), c.version);
        // The signal marks a change of value, not a refresh: "10.1" announces the fall to 0, and
        // the four rows after it, also 0, announce nothing.
        EXPECT_EQ(changed.count(), c.version != previous ? 1 : 0);
        previous = c.version;
    }
    // No such key in a text that is not empty: 0; an empty text: 1.1.
    setText(doc, "[Info]\nname = \"x\"\n");
    EXPECT_EQ(doc.version(), 0u);
    setText(doc, "");
    EXPECT_EQ(doc.version(), 0x01010000u);
}

TEST(Definitions, EmptyDocumentFacts) {
    QDefinitions doc(nullptr);
    // Set before the spies exist, so the count of type changes below starts at zero and belongs to
    // clear() alone.
    doc.setType(QProjectType::Stage);
    QSignalSpy names(&doc, &QDefinitions::nameChanged);
    QSignalSpy types(&doc, &QDefinitions::typeChanged);
    doc.clear();
    EXPECT_EQ(doc.version(), 0x01010000u);
    EXPECT_EQ(doc.localWidth(), 320);
    EXPECT_EQ(doc.localHeight(), 240);
    // An empty text has no section to tell the type by, so clear() keeps the one that was set,
    // while version, size and name go back to their defaults.
    EXPECT_EQ(doc.type(), QProjectType::Stage);
    EXPECT_EQ(types.count(), 0);
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.first().at(1).toString(), QString());

    // The name is announced on every refresh, changed or not.
    setText(doc, "[Info]\nname = \"Kung Fu Man\"\n");
    setText(doc, "[Info]\nname = \"Kung Fu Man\"\n");
    // One announcement comes from clear() and one from each of the two refreshes with the same
    // name.
    ASSERT_EQ(names.count(), 3);
    EXPECT_EQ(names.last().at(1).toString(), "Kung Fu Man");
}

TEST(Definitions, LocalCoordinates) {
    // Both numbers are needed: "640" alone gives 320 by 240 and not 640 by 240. The document is
    // shared by the rows, so this also shows that the 1280 by 720 of the row before does not
    // linger.
    const struct {
        const char *value;
        int width, height;
    } cases[] = {
        {"640,480", 640, 480}, {"640, 480", 640, 480}, {"1280 x 720", 1280, 720},
        {"640", 320, 240},     {"", 320, 240},
    };
    QDefinitions doc(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        setText(doc, QStringLiteral("[Info]\nlocalcoord = %1\n").arg(QLatin1String(c.value)));
        EXPECT_EQ(doc.localWidth(), c.width);
        EXPECT_EQ(doc.localHeight(), c.height);
    }
}

TEST(Definitions, TypeFromTheSections) {
    // The rows share one document, so the order matters: each expected announcement depends on the
    // type the row before left. The third row keeps Stage from the second. [BGdef] wins over
    // [SceneDef] although it comes later in the text, and section names match in any letter case.
    const struct {
        const char *text;
        QProjectType type;
        bool announced;
    } cases[] = {
        {"[Info]\n[Files]\n[BGdef]\n", QProjectType::Character, false}, // the type starts as a character
        {"[BGdef]\nspr = x\n", QProjectType::Stage, true},
        {"[Info]\nname = \"s\"\n", QProjectType::Stage, false}, // none of the sections: unchanged
        {"[SceneDef]\n", QProjectType::Storyboard, true},
        {"[SceneDef]\n[BGdef]\n", QProjectType::Stage, true},
        {"[Def]\n", QProjectType::Font, true},
        {"[files]\n", QProjectType::Character, true},
    };
    QDefinitions doc(nullptr);
    QSignalSpy types(&doc, &QDefinitions::typeChanged);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        types.clear();
        setText(doc, QString::fromUtf8(c.text));
        EXPECT_EQ(doc.type(), c.type);
        EXPECT_EQ(types.count(), c.announced ? 1 : 0);
    }
}

TEST(Definitions, FileReferences) {
    // State files are listed once however many keys name them, while palettes keep repeats, since
    // pal1 and pal3 are separate slots. Any key here that starts with "st" counts as a state file,
    // even "state.x". A second [Files] section is read too. In [BGdef] the first spr line decides,
    // even one without a value, and the folder in front of the file name is dropped. Quotes stay
    // part of a name.
    const struct {
        const char *text;
        const char *files;
    } cases[] = {
        {"", "spr= air= snd= cmd= pal=[] st=[]"},
        {"[Files]\nsprite = kfm.sff\nanim = kfm.air\nsound = kfm.snd\ncmd = kfm.cmd\ncns = kfm.cns\n"
         "st = kfm.cns\nst1 = common1.cns\nstcommon = common1.cns\npal1 = a.act\npal2 = b.act\npal3 = "
         "a.act\n",
         "spr=kfm.sff air=kfm.air snd=kfm.snd cmd=kfm.cmd pal=[a.act,b.act,a.act] st=[kfm.cns,common1.cns]"},
        {"; about\n[Info]\nname = \"x\"\n\n[Files] ; the files\nSPR = chars\\kfm\\kfm.sff ; sprites\n"
         "Sprite  =   other.sff  \nAnim kfm.air\nstate.x = s.cns\n",
         "spr=other.sff air= snd= cmd= pal=[] st=[s.cns]"},
        {"[Files]\ncmd = a.cmd\n; a note\n\n1 = stop\ncmd = b.cmd\n[Files]\nsound = s.snd\n",
         "spr= air= snd=s.snd cmd=a.cmd pal=[] st=[]"},
        {"[BGdef]\nspr = stages\\forest.sff\nspr = other.sff\n[SceneDef]\nspr = scene.sff\n",
         "spr=forest.sff air= snd= cmd= pal=[] st=[]"},
        {"[BGDef]\nspr\nspr = late.sff\n", "spr= air= snd= cmd= pal=[] st=[]"},
        {"[SceneDef]\nspr = intro.sff\n", "spr=intro.sff air= snd= cmd= pal=[] st=[]"},
        {"[Def]\ntype = bitmap\nfile = font.fnt\n", "spr=font.fnt air= snd= cmd= pal=[] st=[]"},
        {"[Other]\nspr = no.sff\n[files]\nst = \"q.cns\"", "spr= air= snd= cmd= pal=[] st=[\"q.cns\"]"},
    };
    QDefinitions doc(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        doc.document()->setPlainText(QString::fromUtf8(c.text));
        // Called without a refresh first: files() reads the current text itself and does not wait
        // for the outline.
        const QDefinitionFiles f = doc.files();
        EXPECT_EQ(dump(f), QString::fromUtf8(c.files));
        // Text that was set and not loaded from a file has no folder.
        EXPECT_TRUE(f.folder.isEmpty());
    }
    // The info name becomes the outline's title.
    doc.document()->setPlainText("[Info]\nname = \"Kung Fu Man\"\n");
    // The result is not used; the call is made for its effect on the outline, whose title is
    // checked next.
    doc.files();
    EXPECT_EQ(doc.processor()->hierarchy()->title(), "Kung Fu Man");
}

// A document saved under a new name: every key line that names its old file
// (in any letter case, with either separator) names the new one, as one undo
// step; keys of other kinds, other sections and comments stay as they were.
TEST(Definitions, RenamesTheFileItNamesForAKindOfDocument) {
    // A changed line keeps its own style: "states\extra.cns" matches "states/extra.cns" and is
    // written back with its backslash. The stage row is matched by file name alone, so "stages\"
    // stays in front of the new name. In the fourth row cns and st both change, but cmd keeps
    // "a.cns" because it is a key of another kind.
    const struct {
        const char *text;
        QProjectFileType type;
        const char *from, *to;
        const char *result; // null: no line names it, nothing changes
    } cases[] = {
        {"[Files]\ncmd = hero.cmd ; commands\nanim = hero.air\n", QProjectFileType::CmdFile, "hero.cmd",
         "copy.cmd", "[Files]\ncmd = copy.cmd ; commands\nanim = hero.air\n"},
        {"[files] ; the files\nCMD  =  Hero.CMD\n", QProjectFileType::CmdFile, "hero.cmd", "new.cmd",
         "[files] ; the files\nCMD  =  new.cmd\n"},
        {"[Files]\nst = states\\extra.cns\n", QProjectFileType::StateFile, "states/extra.cns",
         "states/more.cns", "[Files]\nst = states\\more.cns\n"},
        {"[Files]\ncns = a.cns\nst = a.cns\nstcommon = common.cns\ncmd = a.cns\n",
         QProjectFileType::StateFile, "a.cns", "b.cns",
         "[Files]\ncns = b.cns\nst = b.cns\nstcommon = common.cns\ncmd = a.cns\n"},
        {"[Files]\nsprite = a.sff\n[BGdef]\nspr = stages\\forest.sff\n", QProjectFileType::SffFile,
         "forest.sff", "wood.sff", "[Files]\nsprite = a.sff\n[BGdef]\nspr = stages\\wood.sff\n"},
        {"[Files]\nsound = s.snd\n", QProjectFileType::SndFile, "s.snd", "sub/t.snd",
         "[Files]\nsound = sub/t.snd\n"},
        {"[Files]\ncmd = a.cmd\n", QProjectFileType::CmdFile, "b.cmd", "c.cmd", nullptr},
        {"[Other]\ncmd = a.cmd\n", QProjectFileType::CmdFile, "a.cmd", "c.cmd", nullptr},
        {"[Files]\nanim = a.cmd\n", QProjectFileType::CmdFile, "a.cmd", "c.cmd", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QDefinitions doc(nullptr);
        doc.document()->setPlainText(QString::fromUtf8(c.text));
        // Clears the flag after the text is set, so that isModified() below speaks for the rename
        // alone.
        doc.document()->setModified(false);
        EXPECT_EQ(doc.renameFile(c.type, QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  c.result != nullptr);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.result ? c.result : c.text));
        EXPECT_EQ(doc.isModified(), c.result != nullptr);
        if (!c.result) continue;
        // Reading the references back gives the new name as it was passed, with forward slashes,
        // even where the line itself holds a backslash or a stage folder.
        EXPECT_EQ(doc.files().name(c.type), QString::fromUtf8(c.to));
        doc.document()->undo();
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text)) << "one undo step";
    }
}

// A file the definition names nowhere gets a line of its own at the end of
// [Files] (the section added when there is none), as one undo step: the kind's
// key, or for a state file the first of cns, st, st0 ... st9 not given yet.
// A stage's definition names no such files.
TEST(Definitions, NamesAFileItNamesNowhereInALineOfItsOwn) {
    // The new line goes behind the last key line of [Files], in front of empty lines and comments
    // that close the section. An added section is set off by an empty line unless the text was
    // empty. For state files stcommon takes no place in the series: with cns, st and st0 given,
    // the next is st1. With all twelve keys taken, the file is refused.
    const struct {
        const char *text;
        QProjectFileType type;
        const char *name;
        const char *result; // null: refused
    } cases[] = {
        {"[Info]\nname = \"A\"\n\n[Files]\ncmd = a.cmd\nanim = a.air\n\n[Arcade]\n",
         QProjectFileType::SndFile, "a.snd",
         "[Info]\nname = \"A\"\n\n[Files]\ncmd = a.cmd\nanim = a.air\nsound = a.snd\n\n[Arcade]\n"},
        {"[Files]\ncmd = a.cmd ; the commands\n; sprites to come\n", QProjectFileType::SffFile, "a.sff",
         "[Files]\ncmd = a.cmd ; the commands\nsprite = a.sff\n; sprites to come\n"},
        {"[Files]\n", QProjectFileType::CmdFile, "sub/a.cmd", "[Files]\ncmd = sub/a.cmd\n"},
        {"[Info]\nname = \"A\"", QProjectFileType::AirFile, "a.air",
         "[Info]\nname = \"A\"\n\n[Files]\nanim = a.air"},
        {"", QProjectFileType::SndFile, "a.snd", "[Files]\nsound = a.snd"},
        {"[Files]\ncmd = a.cmd\n", QProjectFileType::StateFile, "a.cns",
         "[Files]\ncmd = a.cmd\ncns = a.cns\n"},
        {"[Files]\ncns = a.cns\n", QProjectFileType::StateFile, "b.st", "[Files]\ncns = a.cns\nst = b.st\n"},
        {"[Files]\ncns = a.cns\nst = a.cns\nst0 = b.st\nstcommon = common.cns\n", QProjectFileType::StateFile,
         "c.st", "[Files]\ncns = a.cns\nst = a.cns\nst0 = b.st\nstcommon = common.cns\nst1 = c.st\n"},
        {"[Files]\ncns = a\nst = a\nst0 = a\nst1 = a\nst2 = a\nst3 = a\nst4 = a\nst5 = a\nst6 = a\nst7 = a\n"
         "st8 = a\nst9 = a\n",
         QProjectFileType::StateFile, "b.st", nullptr},
        {"[BGdef]\nspr = stage.sff\n", QProjectFileType::SndFile, "a.snd", nullptr},
        {"[Files]\n", QProjectFileType::DefFile, "a.def", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QDefinitions doc(nullptr);
        doc.document()->setPlainText(QString::fromUtf8(c.text));
        // The refresh reads the type from the sections. Without it the [BGdef] row would still
        // have the character type that a new document starts with, and its refusal as a stage
        // would not be tested.
        doc.updateHierarchy();
        doc.document()->setModified(false);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(doc.nameFile(c.type, name), c.result != nullptr);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.result ? c.result : c.text));
        EXPECT_EQ(doc.isModified(), c.result != nullptr);
        // A refused row made no edit, so there is no line to look up and no step to undo.
        if (!c.result) continue;
        EXPECT_TRUE(doc.namesFile(c.type, name));
        EXPECT_TRUE(doc.namesFile(c.type, name.toUpper())) << "in any letter case";
        doc.document()->undo();
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text)) << "one undo step";
    }
}

TEST(Definitions, FolderFollowsLoading) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kfm.def");
    // Written as bytes so that the file has carriage returns before its line feeds; the values
    // read below must come out without them.
    writeBytes(path, "[Info]\r\nname = \"kfm\"\r\ntarkoversion = 1.0\r\n[Files]\r\ncmd = kfm.cmd\r\n");
    QDefinitions doc(nullptr);
    QSignalSpy names(&doc, &QDefinitions::nameChanged);
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    EXPECT_EQ(doc.folder(), QFileInfo(path).absolutePath());
    EXPECT_EQ(doc.files().folder, doc.folder());
    EXPECT_EQ(doc.version(), 0x01000000u); // read right after loading
    // Loading refreshes the facts by itself and once: no updateHierarchy() is called here, yet the
    // name has been announced a single time.
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.first().at(1).toString(), "kfm");
    EXPECT_FALSE(doc.fromFile(dir.filePath("missing.def"), 0, false));
    // A failed load also empties the folder, so it does not go on pointing to the file loaded
    // before.
    EXPECT_TRUE(doc.folder().isEmpty());
    // Loaded again because the failed attempt has already emptied the folder; otherwise the check
    // after clear() would pass without clear() doing anything.
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    doc.clear();
    EXPECT_TRUE(doc.folder().isEmpty());
}
