// Side-panel controls: what each widget kind makes, its ranges, defaults and
// wiring, two-place controls mirroring each other, action controls, the texts
// after a language change, and the panel pages that scroll.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <functional>

#include "editor/settings/qtranslationunit.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"

namespace {

// The object the controls in these tests are wired to. Its signals play the editor pushing a value
// or an enabled state into a widget; its slots record, in order, what the widgets report back.
class Editor : public QObject {
    Q_OBJECT
  signals:
    // The tests connect these through SIGNAL() and SLOT() texts, so a changed parameter type here
    // still compiles and only shows as a failed connection at run time.
    void setInt(int);
    void setDouble(double);
    void setText(const QString &);
    void setBool(bool);
    void enabled(bool);
    void setColorCount(ushort);
  public slots:
    void changedNoArgs() { ++changes; }
    void intChanged(int v) { ints << v; }
    void boolChanged(bool v) { bools << v; }
    void textChanged(const QString &t) { texts << t; }

  public:
    QList<int> ints;
    QList<bool> bools;
    QStringList texts;
    int changes = 0;
};

// Stands in for the editors' palette grid: what kind 12 relies on of it.
class TestPaletteGrid : public QWidget {
    Q_OBJECT
  signals:
    void changed();
  public slots:
    // Takes ushort because the connection is made by signature text with the editor's
    // setColorCount(ushort).
    void setColorCount(ushort count) { colors = count; }

  public:
    // Starts at a value other than the 32 the test sends, so a lost signal shows.
    int colors = 256;
};

// Makes a new grid without a parent on each call. A two-place control needs two distinct grids, so
// handing out a shared one would fail the test below.
QWidget *makeTestPaletteGrid() {
    return new TestPaletteGrid;
}

// One expected pairing of a kind number with the exact class name in the widget's meta-object; a
// subclass with its own Q_OBJECT would not match.
struct KindCase {
    int kind;
    const char *className;
};

TEST(Controls, EachKindMakesItsWidget) {
    const KindCase cases[] = {
        {1, "QToolButton"}, {2, "QLabel"},         {3, "QScrollBar"}, {4, "QLineEdit"},
        {5, "QSpinBox"},    {6, "QDoubleSpinBox"}, {7, "QCheckBox"},  {8, "QComboBox"},
        {9, "QComboBox"},   {10, "QListView"},     {11, "QTreeView"}, {13, "QFrame"},
    };
    // Kinds 8 and 9 share a class and differ in being editable, which a later test checks. The
    // missing 12 needs a maker and is tried in the next loop.
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.kind);
        QInterfaceControlWidget control(c.kind, 91);
        ASSERT_NE(control.widget(0), nullptr);
        EXPECT_STREQ(control.widget(0)->metaObject()->className(), c.className);
        // A new widget belongs to no page; it gets a parent only when it is placed.
        EXPECT_EQ(control.widget(0)->parent(), nullptr);
        EXPECT_EQ(control.kind, c.kind);
    }
    // Kind 12 gives null here only while no palette maker is set, so a test that sets one has to
    // clear it again. The other numbers name no kind.
    for (int kind : {0, 12, 14, -1, 100}) {
        QInterfaceControlWidget control(kind, 91);
        EXPECT_EQ(control.widget(0), nullptr) << kind;
    }
}

TEST(Controls, PaletteGridOnceTheEditorsMakeIt) {
    // The maker is shared by all controls and must be set before a control of kind 12 is
    // constructed.
    QInterfaceControlWidgetBase::setPaletteWidgetMaker(makeTestPaletteGrid);
    Editor editor;
    // The arguments are the kind, the text id, the editor, the slot told of the widget's changes,
    // the signal that sets the widget, and the signal that enables it.
    QInterfaceControlWidget palette(12, 346, &editor, SLOT(changedNoArgs()), SIGNAL(setColorCount(ushort)),
                                    SIGNAL(enabled(bool)));
    QInterfaceControlWidget2 twice(12, 346, &editor, SLOT(changedNoArgs()), SIGNAL(setColorCount(ushort)));
    // Cleared before the first ASSERT, which could leave the test early and let the maker leak
    // into others. The grids are asked for after this and must still be there.
    QInterfaceControlWidgetBase::setPaletteWidgetMaker(nullptr);

    auto *grid = qobject_cast<TestPaletteGrid *>(palette.widget(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->parent(), nullptr);
    auto *first = qobject_cast<TestPaletteGrid *>(twice.widget(0));
    auto *second = qobject_cast<TestPaletteGrid *>(twice.widget(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);

    // Sender and receivers live in one thread, so the connections run directly and the result can
    // be read on the next line.
    emit editor.setColorCount(32);
    EXPECT_EQ(grid->colors, 32);
    // Both places of a two-place grid talk to the editor themselves.
    EXPECT_EQ(first->colors, 32);
    EXPECT_EQ(second->colors, 32);
    emit grid->changed();
    emit second->changed();
    // One report from the single grid and one from the second place. If the second place also made
    // the first one report, the count would be 3.
    EXPECT_EQ(editor.changes, 2);
    emit editor.enabled(false);
    EXPECT_FALSE(grid->isEnabled());
}

TEST(Controls, SettingsAndRecordsOfTheKinds) {
    // The second argument is a text id: 91 reads "Group:", while 346 gives an empty text and
    // serves wherever the text does not matter.
    QInterfaceControlWidget label(2, 91), check(7, 101), button(1, 83), noText(2, 346);
    EXPECT_EQ(static_cast<QLabel *>(label.widget(0))->text(), QStringLiteral("Group:"));
    EXPECT_EQ(static_cast<QCheckBox *>(check.widget(0))->text(), QStringLiteral("Decompress on load"));
    EXPECT_EQ(static_cast<QToolButton *>(button.widget(0))->text(), QStringLiteral("Alignment Tool"));
    EXPECT_EQ(static_cast<QLabel *>(noText.widget(0))->text(), QString());

    QInterfaceControlWidget bar(3, 346);
    // StrongFocus lets the bar take the keyboard both by Tab and by a click.
    EXPECT_EQ(bar.widget(0)->focusPolicy(), Qt::StrongFocus);

    QInterfaceControlWidget spin(5, 346);
    // Without a range the control sets its own wide limits; a plain QSpinBox would stop at 0 and
    // 99.
    EXPECT_EQ(static_cast<QSpinBox *>(spin.widget(0))->minimum(), -99999);
    EXPECT_EQ(static_cast<QSpinBox *>(spin.widget(0))->maximum(), 99999);
    // The last constructor argument carries settings whose type goes with the kind: a range for 5
    // and 6, text ids for 8 and 9, view settings for 10. Being static, they outlive the controls
    // that are given them.
    static const QInterfaceControlWidgetBase::SpinBoxRange range{0, 4095};
    QInterfaceControlWidget ranged(5, 346, nullptr, nullptr, nullptr, nullptr, &range);
    auto *rangedSpin = static_cast<QSpinBox *>(ranged.widget(0));
    EXPECT_EQ(rangedSpin->minimum(), 0);
    EXPECT_EQ(rangedSpin->maximum(), 4095);
    // A value above the range is clamped, not refused: 5000 becomes 4095.
    rangedSpin->setValue(5000);
    EXPECT_EQ(rangedSpin->value(), 4095);

    QInterfaceControlWidget dspin(6, 346);
    auto *d = static_cast<QDoubleSpinBox *>(dspin.widget(0));
    EXPECT_EQ(d->decimals(), 4);
    EXPECT_EQ(d->minimum(), -99999.0);
    EXPECT_EQ(d->maximum(), 99999.0);
    // All three numbers are exact in binary, so comparing them with EXPECT_EQ is sound.
    static const QInterfaceControlWidgetBase::DoubleSpinBoxRange drange{0.5, 2.0, 0.25};
    QInterfaceControlWidget dranged(6, 346, nullptr, nullptr, nullptr, nullptr, &drange);
    auto *dr = static_cast<QDoubleSpinBox *>(dranged.widget(0));
    EXPECT_EQ(dr->minimum(), 0.5);
    EXPECT_EQ(dr->maximum(), 2.0);
    EXPECT_EQ(dr->singleStep(), 0.25);

    // Item lists are text ids closed by endOfItems. Here 194 becomes "Vertically" and 196 "Both",
    // and the end mark adds no item, so the count is 3.
    static const unsigned items[] = {194, 195, 196, QInterfaceControlWidgetBase::endOfItems};
    // The end mark comes first, so the 194 behind it must not be read and the box stays empty.
    static const unsigned none[] = {QInterfaceControlWidgetBase::endOfItems, 194};
    QInterfaceControlWidget combo(8, 346, nullptr, nullptr, nullptr, nullptr, items);
    QInterfaceControlWidget editable(9, 346, nullptr, nullptr, nullptr, nullptr, items);
    QInterfaceControlWidget empty(8, 346, nullptr, nullptr, nullptr, nullptr, none);
    auto *c = static_cast<QComboBox *>(combo.widget(0));
    EXPECT_FALSE(c->isEditable());
    ASSERT_EQ(c->count(), 3);
    EXPECT_EQ(c->itemText(0), QStringLiteral("Vertically"));
    EXPECT_EQ(c->itemText(2), QStringLiteral("Both"));
    EXPECT_TRUE(static_cast<QComboBox *>(editable.widget(0))->isEditable());
    EXPECT_EQ(static_cast<QComboBox *>(editable.widget(0))->count(), 3);
    EXPECT_EQ(static_cast<QComboBox *>(empty.widget(0))->count(), 0);

    // After the view mode come two flags, for uniform item sizes and for the selection: true gives
    // ExtendedSelection, false SingleSelection.
    static const QInterfaceControlWidgetBase::ListViewSettings icons{QListView::IconMode, true, true};
    static const QInterfaceControlWidgetBase::ListViewSettings list{QListView::ListMode, false, false};
    QInterfaceControlWidget iconView(10, 346, nullptr, nullptr, nullptr, nullptr, &icons);
    QInterfaceControlWidget listView(10, 346, nullptr, nullptr, nullptr, nullptr, &list);
    auto *iv = static_cast<QListView *>(iconView.widget(0));
    auto *lv = static_cast<QListView *>(listView.widget(0));
    EXPECT_EQ(iv->viewMode(), QListView::IconMode);
    EXPECT_TRUE(iv->uniformItemSizes());
    EXPECT_EQ(iv->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(lv->viewMode(), QListView::ListMode);
    EXPECT_FALSE(lv->uniformItemSizes());
    EXPECT_EQ(lv->selectionMode(), QAbstractItemView::SingleSelection);

    QInterfaceControlWidget tree(11, 346);
    EXPECT_TRUE(static_cast<QTreeView *>(tree.widget(0))->header()->isHidden());
    QInterfaceControlWidget frame(13, 346);
    EXPECT_EQ(static_cast<QFrame *>(frame.widget(0))->frameShadow(), QFrame::Sunken);
}

TEST(Controls, WidgetsTalkToTheirEditor) {
    Editor editor;
    QInterfaceControlWidget spin(5, 346, &editor, SLOT(intChanged(int)), SIGNAL(setInt(int)),
                                 SIGNAL(enabled(bool)));
    // No slot is given, so the label only receives. SIGNAL(setText(QString)) still matches the
    // declared const QString & because Qt normalizes signatures.
    QInterfaceControlWidget label(2, 346, &editor, nullptr, SIGNAL(setText(QString)));
    QInterfaceControlWidget line(4, 346, &editor, SLOT(textChanged(QString)), SIGNAL(setText(QString)));
    auto *s = static_cast<QSpinBox *>(spin.widget(0));
    emit editor.setInt(42);
    EXPECT_EQ(s->value(), 42);
    // A value set by the editor comes back to it through the slot, since the spin box reports
    // every change whatever its source. An editor's slot must therefore cope with hearing its own
    // value.
    EXPECT_EQ(editor.ints, QList<int>{42});
    s->setValue(7);
    EXPECT_EQ(editor.ints, (QList<int>{42, 7}));
    emit editor.enabled(false);
    EXPECT_FALSE(s->isEnabled());
    emit editor.setText(QStringLiteral("3 / 9"));
    EXPECT_EQ(static_cast<QLabel *>(label.widget(0))->text(), QStringLiteral("3 / 9"));
    EXPECT_EQ(static_cast<QLineEdit *>(line.widget(0))->text(), QStringLiteral("3 / 9"));
    // One signal reached two widgets, but only the line edit has a slot, hence a single entry.
    EXPECT_EQ(editor.texts, QStringList{QStringLiteral("3 / 9")});
}

TEST(Controls, TwoPlaceControlsMirrorEachOther) {
    Editor editor;
    QInterfaceControlWidget2 check(7, 104, &editor, SLOT(boolChanged(bool)), SIGNAL(setBool(bool)),
                                   SIGNAL(enabled(bool)));
    auto *first = static_cast<QCheckBox *>(check.widget(0));
    // Any index after 0 means the second widget, so 5 gives the same one as 1.
    auto *second = static_cast<QCheckBox *>(check.widget(5));
    ASSERT_NE(first, second);
    EXPECT_EQ(second->text(), QStringLiteral("OnionSkin"));
    second->toggle();
    EXPECT_TRUE(first->isChecked());
    // Both boxes changed, yet the editor hears of it once: the mirrored change must not be
    // reported a second time.
    EXPECT_EQ(editor.bools, QList<bool>{true});
    emit editor.setBool(false);
    EXPECT_FALSE(second->isChecked());
    emit editor.enabled(false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());

    // Places: first, then second at every later one; detach starts over.
    QWidget page;
    EXPECT_EQ(check.place(&page, QStringLiteral("a"), QPoint(1, 2), QSize(-1, -1), nullptr), first);
    EXPECT_EQ(check.place(&page, QStringLiteral("b"), QPoint(3, 4), QSize(-1, -1), nullptr), second);
    // There are only two widgets, so a third place takes the second one away from (3, 4) and moves
    // it to (5, 6).
    EXPECT_EQ(check.place(&page, QStringLiteral("c"), QPoint(5, 6), QSize(-1, -1), nullptr), second);
    EXPECT_EQ(second->pos(), QPoint(5, 6));
    check.detach();
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(check.place(&page, QStringLiteral("a"), QPoint(), QSize(-1, -1), nullptr), first);
    // The page is destroyed before the control, being declared later, and a QWidget deletes its
    // children. Detaching takes the boxes out of it first.
    check.detach();
}

TEST(Controls, PlacingSizesAndActionButtons) {
    QWidget page;
    QInterfaceControlWidget spin(5, 346);
    QWidget *w = spin.place(&page, QStringLiteral("spr_grp"), QPoint(10, 20), QSize(60, 22), nullptr);
    EXPECT_EQ(w->parent(), &page);
    EXPECT_EQ(w->objectName(), QStringLiteral("spr_grp"));
    EXPECT_EQ(w->geometry(), QRect(10, 20, 60, 22));
    // A given size is fixed for ordinary controls: minimum and maximum are both 60 by 22.
    EXPECT_EQ(w->minimumSize(), QSize(60, 22));
    EXPECT_EQ(w->maximumSize(), QSize(60, 22));
    QInterfaceControlWidget label(2, 91);
    QWidget *l = label.place(&page, QStringLiteral("lb"), QPoint(1, 1), QSize(-1, -1), nullptr);
    // A size of (-1, -1) asks for the widget's own size hint.
    EXPECT_EQ(l->size(), l->sizeHint());

    QAction action(QStringLiteral("Go"), nullptr);
    // Unlike the widget controls, an action control makes one more button at each place, all
    // sharing the action.
    QInterfaceControlAction control(&action);
    EXPECT_EQ(control.kind, 1);
    auto *b1 = static_cast<QToolButton *>(
        control.place(&page, QStringLiteral("go"), QPoint(0, 0), QSize(40, 30), nullptr));
    QWidget *b2 = control.place(&page, QStringLiteral("go"), QPoint(50, 0), QSize(-1, -1), nullptr);
    EXPECT_EQ(b1->defaultAction(), &action);
    EXPECT_EQ(b1->minimumSize(), QSize(40, 30));
    // For an action button the given size is only a minimum; QWIDGETSIZE_MAX is Qt's value for no
    // upper limit.
    EXPECT_EQ(b1->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(b2->minimumSize(), QSize(0, 0));
    EXPECT_EQ(control.widget(1), b2);
    // Indexes follow the order of placing, and one without a button gives null instead of the last
    // button.
    EXPECT_EQ(control.widget(5), nullptr);
    EXPECT_EQ(control.widget(-1), nullptr);
    // The buttons leave the page at once, without a turn of the event loop, so b1 and b2 are not
    // used past this line.
    control.detach();
    EXPECT_TRUE(page.findChildren<QToolButton *>().isEmpty());
    EXPECT_EQ(control.widget(0), nullptr);
}

TEST(Controls, LanguageChangeRetexts) {
    // Combo boxes carry a text id (unused for their items) so that they are retexted.
    static const unsigned items[] = {0, 1, QInterfaceControlWidgetBase::endOfItems};
    QInterfaceControlWidget combo(8, 0, nullptr, nullptr, nullptr, nullptr, items);
    QInterfaceControlWidget editable(9, 0, nullptr, nullptr, nullptr, nullptr, items);
    QInterfaceControlWidget label(2, 0), fixed(2, 346), check(7, 340);
    // Text set while running, on a control whose id has no text; a language change must leave it
    // alone.
    static_cast<QLabel *>(fixed.widget(0))->setText(QStringLiteral("3 / 9"));
    static_cast<QComboBox *>(combo.widget(0))->setCurrentIndex(1);

    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(PM3_TEST_QM_DIR "/uitexts.qm")));
    // Installed for the whole application, so it is removed right after the retranslation. No
    // ASSERT stands between the two calls that could skip the removal.
    QCoreApplication::installTranslator(&translator);
    QTranslationUnit unit;
    for (QInterfaceControl *c :
         std::initializer_list<QInterfaceControl *>{&combo, &editable, &label, &fixed, &check})
        c->retranslate(&unit);
    QCoreApplication::removeTranslator(&translator);

    auto *c = static_cast<QComboBox *>(combo.widget(0));
    EXPECT_EQ(c->itemText(0), QStringLiteral("Nouveau"));
    // The items are replaced in place; adding the translated ones to the old would give 4.
    EXPECT_EQ(c->count(), 2);
    // An editable box keeps the items it has, even though its text id is the same as that of the
    // other box.
    EXPECT_EQ(static_cast<QComboBox *>(editable.widget(0))->itemText(0), QStringLiteral("New"));
    EXPECT_EQ(static_cast<QLabel *>(label.widget(0))->text(), QStringLiteral("Nouveau"));
    EXPECT_EQ(static_cast<QLabel *>(fixed.widget(0))->text(), QStringLiteral("3 / 9"));
    EXPECT_EQ(static_cast<QCheckBox *>(check.widget(0))->text(), QStringLiteral("Nouveau"));
}

// Two pages in a panel 168 pixels high below its title band (for a while 468):
// each page is as large as the controls placed on it reach, and the panel is
// as wide as its preset says or as its widest page asks (with a scroll bar
// beside a page taller than the panel), whether that page is shown or not.
TEST(Controls, PanelPagesScrollAndThePanelMakesRoomForThem) {
    QPanelWidget panel;
    panel.setPanelWidth(100);
    // A stacked layout shows one page at a time and makes the first one added current, so the
    // second page stays hidden throughout.
    auto *pages = new QStackedLayout(&panel);
    auto *shown = new QPanelPageArea(&panel), *other = new QPanelPageArea(&panel);
    pages->addWidget(shown);
    pages->addWidget(other);
    panel.resize(100, 200);
    panel.show();
    // The bar's width depends on the style, so the expected panel widths are computed from it.
    const int bar = shown->verticalScrollBar()->sizeHint().width();
    QInterfaceControlWidget spin(5, 346), check(7, 346), low(7, 346);

    // One change to the panel and the sizes expected afterwards. Each step builds on what the
    // earlier ones left, so their order matters.
    struct Step {
        const char *what;
        std::function<void()> act;
        QSize shownPage, otherPage;
        int panelWidth;
    };
    // A page is as wide as its rightmost edge and 4 pixels higher than its lowest: the field gives
    // 4 + 90 = 94 by 10 + 22 + 4 = 36, the box on the other page 124 by 300 + 18 + 4 = 322. As 322
    // exceeds 168, the panel needs 124 + bar + 4. At 468 high, the page of 422 fits without a bar
    // and the preset 100 is enough again.
    const Step steps[] = {
        {"a field on the shown page",
         [&] {
             // Qt keeps a child added to a visible parent hidden until show() is called, and a
             // hidden control does not count towards the page size, as the last step proves.
             spin.place(shown->page(), QStringLiteral("a"), QPoint(4, 10), QSize(90, 22), nullptr)->show();
         },
         QSize(94, 36), QSize(0, 0), 100},
        {"a wide box low on the other page",
         [&] {
             check.place(other->page(), QStringLiteral("b"), QPoint(4, 300), QSize(120, 18), nullptr)->show();
         },
         QSize(94, 36), QSize(124, 322), 124 + bar + 4},
        {"the box taken off again", [&] { check.detach(); }, QSize(94, 36), QSize(0, 0), 100},
        {"a box low on the shown page",
         [&] {
             low.place(shown->page(), QStringLiteral("c"), QPoint(10, 400), QSize(60, 18), nullptr)->show();
         },
         QSize(94, 422), QSize(0, 0), 94 + bar + 4},
        {"the panel made taller than that page", [&] { panel.resize(panel.width(), 500); }, QSize(94, 422),
         QSize(0, 0), 100},
        {"the panel made low again", [&] { panel.resize(panel.width(), 200); }, QSize(94, 422), QSize(0, 0),
         94 + bar + 4},
        {"the box hidden", [&] { low.widget(0)->hide(); }, QSize(94, 36), QSize(0, 0), 100},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // the panel's layout follows once the events at hand are handled; the
        // checks below tell what differs when it does not
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // These are the same three values as checked below; leaving one out could end the
                // wait before that one has settled.
                return shown->page()->size() == step.shownPage && other->page()->size() == step.otherPage &&
                       panel.minimumWidth() == step.panelWidth;
            },
            2000));
        EXPECT_EQ(shown->page()->size(), step.shownPage);
        EXPECT_EQ(other->page()->size(), step.otherPage);
        EXPECT_EQ(panel.minimumWidth(), step.panelWidth);
    }

    // the low box, shown again, is brought into view by the scroll bar
    low.widget(0)->show();
    QScrollBar *scroll = shown->verticalScrollBar();
    // The range must be there before scrolling: with a maximum still at 0, setValue would clamp to
    // 0 and the box would stay out of view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->isVisible() && scroll->maximum() > 0; }, 2000));
    scroll->setValue(scroll->maximum());
    // The position is taken relative to the viewport, so it includes the scroll offset. With 168
    // pixels visible of 422 the maximum is 254, which puts the box at 400 - 254 = 146 and its
    // lower edge at 164, just inside.
    const QRect box(low.widget(0)->mapTo(shown->viewport(), QPoint(0, 0)), low.widget(0)->size());
    EXPECT_TRUE(shown->viewport()->rect().contains(box)) << box.y() << " in " << shown->viewport()->height();
    spin.detach();
    low.detach();
}

} // namespace

#include "controls_test.moc"
