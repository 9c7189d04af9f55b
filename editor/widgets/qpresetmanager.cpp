/*
 * Turns a preset file into the state of the running interface. refresh lists the names that may be
 * applied, and apply first empties the host's tool bar contents and detaches its controls, then
 * reads one listed file, passes on the style sheet, icon set and colour set, and walks the root's
 * children to fill the contents and place the controls. Pixel values from the file go through
 * scaled, so the resolution is measured before the first of them is used. apply itself writes just
 * the content lists; QToolbarHolder::fill is the step that puts such a list on a bar.
 */
#include "editor/widgets/qpresetmanager.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include "editor/settings/qactionmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"

namespace {

// Set by the first manager made and cleared when that one is destroyed, so instance() gives null
// before and after its life.
QPresetManager *globalManager = nullptr;

// The fallback stands in for a missing attribute only: one that is present but empty is returned
// as the empty string.
QString attribute(const QDomElement &e, const char *name, const char *fallback) {
    return e.hasAttribute(QLatin1String(name)) ? e.attribute(QLatin1String(name)) : QLatin1String(fallback);
}

// Matches "a,b" or "a,b,c" of one to three digits each; false otherwise.
bool numbers(const QString &text, int count, int *out) {
    // The anchors make the whole text count, so spaces, signs or a fourth digit fail the match,
    // and each number lies between 0 and 999. "220,0,30" with a count of 3 gives 220, 0 and 30.
    static const QRegularExpression two(QStringLiteral("^([0-9]{1,3}),([0-9]{1,3})$"));
    static const QRegularExpression three(QStringLiteral("^([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3})$"));
    const QRegularExpressionMatch m = (count == 2 ? two : three).match(text);
    // On failure `out` is left untouched, so callers may read their uninitialised arrays only
    // after a true result.
    if (!m.hasMatch()) return false;
    for (int i = 0; i < count; ++i)
        out[i] = m.captured(i + 1).toInt();
    return true;
}

// An unknown word gives no flag at all, so the other direction's flag still holds when the caller
// joins the two.
Qt::Alignment horizontalFlag(const QString &word) {
    if (word == QLatin1String("left")) return Qt::AlignLeft;
    if (word == QLatin1String("right")) return Qt::AlignRight;
    if (word == QLatin1String("center")) return Qt::AlignHCenter;
    if (word == QLatin1String("justify")) return Qt::AlignJustify;
    return Qt::Alignment();
}

Qt::Alignment verticalFlag(const QString &word) {
    if (word == QLatin1String("top")) return Qt::AlignTop;
    if (word == QLatin1String("bottom")) return Qt::AlignBottom;
    if (word == QLatin1String("center")) return Qt::AlignVCenter;
    return Qt::Alignment();
}

} // namespace

QPresetHost::~QPresetHost() = default;

// A null list is allowed in both modes: it empties and hides the bar without `append`, and leaves
// the bar's content as it is with it.
void QToolbarHolder::fill(const ToolBarList *list, bool append) {
    if (!append) {
        // Only a replacing list sets the icon size; an appended one takes over the size that the
        // bar already has.
        if (list) bar->setIconSize(QSize(list->iconSize, list->iconSize));
        bar->clear();
        bar->setVisible(list && list->count() > 0);
    } else {
        // Visibility is worked out before the new actions are added, so it has to count both what
        // the bar holds now and what is about to come.
        bar->setVisible(!bar->actions().isEmpty() || (list && list->count() > 0));
    }
    if (!list) return;
    for (QAction *action : list->actions) {
        if (action)
            bar->addAction(action);
        else
            bar->addSeparator();
    }
}

QPresetManager::QPresetManager(const QString &programFolder)
    : folder(programFolder + QStringLiteral("/presets")) {
    if (!globalManager) globalManager = this;
    refresh();
    measureDpi();
}

// The check keeps a second manager's end from clearing the pointer to the first, which may still
// be in use.
QPresetManager::~QPresetManager() {
    if (globalManager == this) globalManager = nullptr;
}

QPresetManager *QPresetManager::instance() {
    return globalManager;
}

void QPresetManager::refresh() {
    names.clear();
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    // The name ends at the first dot, so "Classic.xml" is listed as "Classic"; apply adds ".xml"
    // again to find the file.
    for (const QFileInfo &entry : entries)
        names.append(entry.fileName().section(QLatin1Char('.'), 0, 0));
}

// Without a screen, or when the measured value rounds to zero or less, the former value stays,
// which is 96 at the start. This keeps scaled from turning every size into 0.
void QPresetManager::measureDpi() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int measured = qRound(screen->physicalDotsPerInchX());
        if (measured > 0) dpi = measured;
    }
}

void QPresetManager::apply(const QString &preset, const QString &iconset, const QString &stylesheet,
                           const QString &colorset) {
    // This runs before any check of the preset, so an unknown name or an unreadable file leaves
    // the contents empty and the controls detached. The lists must be empty here because the tool
    // bar loop below only appends to them.
    if (host) {
        for (ToolBarList *list : host->toolBarLists())
            list->clear();
        for (QInterfaceControl *control : host->controls())
            control->detach();
    }

    // Only a listed preset is read: a name from the settings never reaches a
    // file outside the folder, nor one that the list leaves out.
    if (!names.contains(preset)) return;
    QDomDocument doc;
    if (!loadXmlFile(doc, folder + QLatin1Char('/') + preset + QStringLiteral(".xml"), nullptr)) return;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("preset")) return;

    // Each of the three managers may be absent, and its part is then skipped. The caller's name
    // wins over the file's, and "Classic" is used when neither gives one.
    if (QStyleManager *styles = QStyleManager::instance())
        styles->apply(stylesheet.isEmpty() ? attribute(root, "stylesheet", "Classic") : stylesheet);
    if (QIconsetManager *icons = QIconsetManager::instance())
        icons->apply(iconset.isEmpty() ? attribute(root, "iconset", "Classic") : iconset,
                     host ? host->actionManager() : nullptr, true);
    if (QColorsetManager *colors = QColorsetManager::instance())
        colors->load(colorset.isEmpty() ? attribute(root, "colorset", "Classic") : colorset, false);
    // Measured anew for each preset, ahead of the scaled values below, so that a changed primary
    // screen is taken into account.
    measureDpi();
    if (!host) return;

    for (bool extra : {false, true}) {
        int metric[3];
        QPanelWidget *panel = host->sidePanel(extra);
        // The default metric serves a missing attribute; a malformed one fails in numbers and
        // leaves that panel's width and band as they were. At 120 DPI the default "220,0,30"
        // becomes a width of 275, a top of 0 and a height of 37, as 37.5 is cut.
        if (!panel ||
            !numbers(attribute(root, extra ? "extra-metric" : "panel-metric", "220,0,30"), 3, metric))
            continue;
        panel->setPanelWidth(scaled(metric[0]));
        panel->setMetric(scaled(metric[1]), scaled(metric[2]));
    }

    QActionManager *actions = host->actionManager();
    // Elements are handled in file order. Two "toolbar" elements of the same name add up in one
    // list, and the later one's icon size holds.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("toolbar")) {
            ToolBarList *list = host->toolBarList(e.attribute(QStringLiteral("name")));
            if (!list) continue;
            list->iconSize = scaled(attribute(e, "iconsize", "24").toInt());
            for (QDomElement item = e.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
                if (item.tagName() == QLatin1String("separator")) {
                    // Null is the separator mark that QToolbarHolder::fill turns back into a
                    // separator.
                    list->append(nullptr);
                } else if (item.tagName() == QLatin1String("button") && actions) {
                    // A button whose action is unknown is left out, and the rest of the bar is
                    // still built.
                    if (QAction *action = actions->findAction(item.attribute(QStringLiteral("name")))) {
                        action->setEnabled(true);
                        list->append(action);
                    }
                }
            }
        } else if (e.tagName() == QLatin1String("panel")) {
            // A missing "parent" means a document editor's page; any value other than "editor"
            // selects the extra editors' side.
            const bool extra = attribute(e, "parent", "editor") != QLatin1String("editor");
            QWidget *page = host->panelPage(e.attribute(QStringLiteral("name")), extra);
            if (!page) continue;
            for (QDomElement c = e.firstChildElement(QStringLiteral("control")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("control"))) {
                const QString name = c.attribute(QStringLiteral("name"));
                QInterfaceControl *control = host->control(name);
                if (!control) continue;
                int xy[2];
                // A position that is missing or malformed puts the control at the page's top left
                // corner.
                const QPoint pos = numbers(attribute(c, "position", "0,0"), 2, xy)
                                       ? QPoint(scaled(xy[0]), scaled(xy[1]))
                                       : QPoint(0, 0);
                int wh[2];
                // QSize(-1, -1), an invalid size, tells place that the preset gives no usable
                // size.
                const QSize size = c.hasAttribute(QStringLiteral("size")) &&
                                           numbers(c.attribute(QStringLiteral("size")), 2, wh)
                                       ? QSize(scaled(wh[0]), scaled(wh[1]))
                                       : QSize(-1, -1);
                QWidget *w = control->place(page, name, pos, size, actions ? &actions->texts : nullptr);
                if (!w) continue;
                // The casts below are unchecked: they rely on `kind` matching the class of the
                // widget that place returns. A new kind needs its own case only if the preset
                // carries attributes for it.
                switch (control->kind) {
                case 1: {
                    auto *button = static_cast<QToolButton *>(w);
                    button->setAutoRaise(attribute(c, "flat", "false") == QLatin1String("true"));
                    if (c.hasAttribute(QStringLiteral("icon"))) {
                        // The icon edge is scaled like any other pixel value: 16 becomes 20 at 120
                        // DPI.
                        const int edge = scaled(c.attribute(QStringLiteral("icon")).toShort());
                        button->setIconSize(QSize(edge, edge));
                    }
                    break;
                }
                case 2: {
                    static const QRegularExpression words(QStringLiteral("^([a-z]{1,7}),([a-z]{1,7})$"));
                    const QRegularExpressionMatch m = words.match(attribute(c, "align", "left,top"));
                    // "center,top" gives AlignHCenter with AlignTop. A text that is not two
                    // lower-case words joined by a comma leaves the label's alignment alone.
                    if (m.hasMatch())
                        static_cast<QLabel *>(w)->setAlignment(horizontalFlag(m.captured(1)) |
                                                               verticalFlag(m.captured(2)));
                    break;
                }
                case 3:
                    // Every word other than "horizontal" means vertical; a missing attribute means
                    // horizontal.
                    static_cast<QScrollBar *>(w)->setOrientation(attribute(c, "orientation", "horizontal") ==
                                                                         QLatin1String("horizontal")
                                                                     ? Qt::Horizontal
                                                                     : Qt::Vertical);
                    break;
                case 13:
                    static_cast<QFrame *>(w)->setFrameShape(attribute(c, "orientation", "horizontal") ==
                                                                    QLatin1String("horizontal")
                                                                ? QFrame::HLine
                                                                : QFrame::VLine);
                    break;
                default:
                    break;
                }
                // Qt keeps a child hidden when it is put into a parent that is already visible, so
                // it has to be shown explicitly.
                w->show();
            }
        }
    }
}
