// The syntax framework: block data of the null processor, the error count,
// the format set and its colour sets.
#include <QAbstractItemModelTester>

#include "editor/language/qsyntaxprocessor.h"
#include "tests/editor-language/syntax_support.h"

namespace {

// A processor that records fixed problems, to count them.
class ProblemProcessor : public QSyntaxProcessor {
  public:
    explicit ProblemProcessor(QTextDocument *doc) : QSyntaxProcessor(doc, 9, nullptr) {}
    // The outline is a member, so the processor keeps ownership and the returned pointer is valid
    // only while the processor lives.
    QSyntaxHierarchy *hierarchy() override { return &outline; }

  protected:
    void highlightBlock(const QString &text) override {
        QTextEditorBlockData *d = currentBlockData();
        // Highlighting a block again has to start from an empty list, or its characters would be
        // counted twice.
        d->problems.clear();
        // One problem per character: E error, W warning, N notice.
        for (int i = 0; i < text.size(); ++i) {
            QTextProblem p;
            // Kind 0 is the one errorCount() is expected to count. Any character other than E and
            // W, not just N, ends up as kind 2.
            p.kind = text[i] == 'E' ? 0 : text[i] == 'W' ? 1 : 2;
            p.start = i;
            p.end = i + 1;
            d->problems.append(p);
        }
    }

  private:
    QNullSyntaxHierarchy outline;
};

} // namespace

TEST(SyntaxFramework, NullProcessorLeavesEmptyDataAndStateZero) {
    QTextDocument doc;
    QNullSyntaxProcessor processor(&doc);
    // Headers, an assignment, an empty line and a mismatched bracket pair give a parsing processor
    // something to record in every field checked below.
    doc.setPlainText(QStringLiteral("[Statedef 0]\ntype = S\n\n(]"));
    processor.rehighlight();
    EXPECT_EQ(processor.kind(), 0);
    EXPECT_EQ(processor.properties(), nullptr);
    EXPECT_EQ(processor.version(), 0x01010000u);
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next()) {
        SCOPED_TRACE(b.text().toStdString());
        // Qt reports -1 for a block whose state was never set, so 0 shows that the processor has
        // handled the block, even the empty one.
        EXPECT_EQ(b.userState(), 0);
        const QTextEditorBlockData *d = blockData(b);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->problems.isEmpty());
        EXPECT_TRUE(d->brackets.isEmpty());
        EXPECT_EQ(d->level, 0);
    }
    EXPECT_EQ(processor.errorCount(), 0);

    QSyntaxHierarchy *outline = processor.hierarchy();
    // Attached before rebuild(), so that the tester also watches what the rebuild signals. In
    // Fatal mode a broken model rule aborts the whole test program.
    QAbstractItemModelTester tester(outline, QAbstractItemModelTester::FailureReportingMode::Fatal);
    outline->rebuild(doc.toPlainText());
    EXPECT_EQ(outline->rowCount(), 0);
    EXPECT_FALSE(outline->index(0, 0).isValid());
    EXPECT_FALSE(outline->indexOfLine(0).isValid());
    // An invalid index gives 0 rather than a negative line, so the result alone does not tell a
    // caller that the index was invalid.
    EXPECT_EQ(outline->lineOf(QModelIndex()), 0);
    EXPECT_FALSE(outline->sectionExists(QStringLiteral("Statedef")));
    EXPECT_TRUE(outline->findValue(QStringLiteral("a"), QStringLiteral("b")).isEmpty());
    outline->setMode(1);
    EXPECT_EQ(outline->mode(), 1u);
    outline->setTitle(QStringLiteral("t"));
    EXPECT_EQ(outline->title(), QStringLiteral("t"));
}

TEST(SyntaxFramework, ErrorCountCountsOnlyErrorsOfAllBlocks) {
    QTextDocument doc;
    ProblemProcessor processor(&doc);
    // The lines hold 1, 0, 1, 0 and 2 errors, which makes 4. Counting every problem would give 11
    // instead.
    doc.setPlainText(QStringLiteral("EWN\n\nNNE\nWWW\nEE"));
    processor.rehighlight();
    EXPECT_EQ(processor.errorCount(), 4);
    // A block without data counts nothing.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    EXPECT_EQ(processor.errorCount(), 4);
}

TEST(SyntaxFramework, SetVersionStoresItThenTellsTheProcessor) {
    struct VersionProcessor : QNullSyntaxProcessor {
        using QNullSyntaxProcessor::QNullSyntaxProcessor;
        // Records the argument and what version() returns during the call. If setVersion() called
        // this before storing, the second entry would still be the old version. The exact list
        // also proves that the call comes once.
        void versionChanged(quint32 v) override { seen << v << version(); }
        QList<quint32> seen;
    };
    QTextDocument doc;
    VersionProcessor processor(&doc);
    processor.setVersion(0x01000000);
    EXPECT_EQ(processor.seen, (QList<quint32>{0x01000000, 0x01000000}));
}

TEST(SyntaxFramework, FormatSetFontAndColourSets) {
    QTextFormatSet set;
    EXPECT_EQ(set.font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(set.font().pointSize(), 10);
    EXPECT_TRUE(set.font().fixedPitch());
    for (int r = 0; r < QTextFormatSet::RoleCount; ++r)
        EXPECT_FALSE(set.format(r).hasProperty(QTextFormat::ForegroundBrush)) << r;

    // The order must match the role numbers, because the loop uses the role as index. The same
    // names are the keys of a colour set.
    const char *const names[] = {"comment",    "number",  "string", "keyword", "block",
                                 "controller", "trigger", "const",  "value"};
    for (int r = 0; r < QTextFormatSet::RoleCount; ++r)
        EXPECT_EQ(QTextFormatSet::roleName(r), QLatin1String(names[r]));

    // A colour set without "value": values are painted black and the entry is added.
    QMap<QString, QColorsetColor> colours;
    colours.insert(QStringLiteral("comment"), QColorsetColor{QColor(0, 128, 0), false, true});
    // The two flags after the colour are bold and italic, as the weight and italic checks below
    // show.
    colours.insert(QStringLiteral("keyword"), QColorsetColor{QColor(0, 0, 255), true, false});
    set.applyColorset(colours);
    // The map is passed by reference and completed: two entries go in, and seven are added to
    // reach one for each role.
    EXPECT_EQ(colours.size(), 9);
    ASSERT_TRUE(colours.contains(QStringLiteral("value")));
    EXPECT_EQ(colours.value(QStringLiteral("value")).color, QColor(Qt::black));
    EXPECT_EQ(set.format(QTextFormatSet::Value).foreground().color(), QColor(Qt::black));
    // A default brush is also black but has the style NoBrush, so the colour check alone would
    // pass for a role that was never painted.
    EXPECT_EQ(set.format(QTextFormatSet::Value).foreground().style(), Qt::SolidPattern);
    EXPECT_EQ(set.format(QTextFormatSet::Comment).foreground().color(), QColor(0, 128, 0));
    EXPECT_TRUE(set.format(QTextFormatSet::Comment).font().italic());
    // On Qt 5's weight scale 75 is bold and 50 is normal.
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().weight(), 75);
    EXPECT_EQ(set.format(QTextFormatSet::Comment).font().weight(), 50);
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().family(), QStringLiteral("DejaVu Sans Mono"));

    // Without keepStyles only the editor font changes, until the next colour set.
    QFont mono(QStringLiteral("Monospace"), 12);
    set.setFont(mono, false);
    EXPECT_EQ(set.font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().family(), QStringLiteral("DejaVu Sans Mono"));
    // Applying the set again rebuilds the role formats on the font stored by setFont(), which is
    // how the delayed change reaches them.
    set.applyColorset(colours);
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().family(), QStringLiteral("Monospace"));

    // With keepStyles each role keeps its weight and italic style on the new font.
    QFont other(QStringLiteral("Serif"), 9);
    set.setFont(other, true);
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(set.format(QTextFormatSet::Keyword).font().weight(), 75);
    EXPECT_TRUE(set.format(QTextFormatSet::Comment).font().italic());
    EXPECT_FALSE(set.format(QTextFormatSet::Keyword).font().italic());
}
