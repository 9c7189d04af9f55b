/*
 * Fills an HTML layout with the data of a project and saves it as a page, with its pictures in an
 * images folder beside it. The dialog offers the layouts found in the program folder and lists the
 * project's commands in a table model, where they can be renamed or unticked for the page. After
 * OK it asks for a file name and hands it to exportPage, which reads the layout into one string
 * and replaces its placeholders step by step: texts, portraits, palette animations, then commands.
 * Pictures are written along the way and the page last, and only the writing of the page decides
 * between success and a warning.
 */
#include "editor/editors/tools/exphtmldlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "editor/settings/qkitsavefile.h"
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/model/qremapmodel.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimationgif.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/shellhelpers.h"

// The command icons live in the program's resources.
static void initCommandIcons() {
    // Registers the compiled-in icons by hand, since a linker may drop the automatic registration
    // when resources sit in a static library; the ":/" paths would then not open. The macro has to
    // be used outside any namespace, so this function must stay at global scope.
    Q_INIT_RESOURCE(cmdicons);
}

// Base names of the files written to the images folder. The tags made by commandHtml refer to
// these names, and the entry at each index must match the one in commandIconFiles, because
// exportPage walks both lists with one counter.
const char *const commandIconNames[15] = {"a",  "b",  "c",  "x", "y", "z", "s", "ub",
                                          "uf", "db", "df", "u", "d", "f", "b2"};
// Their pictures, in the same order.
static const char *const commandIconFiles[15] = {
    ":/imgs/Imgs/cmd/a.png",  ":/imgs/Imgs/cmd/b.png",  ":/imgs/Imgs/cmd/c.png",  ":/imgs/Imgs/cmd/x.png",
    ":/imgs/Imgs/cmd/y.png",  ":/imgs/Imgs/cmd/z.png",  ":/imgs/Imgs/cmd/s.png",  ":/imgs/Imgs/cmd/ub.png",
    ":/imgs/Imgs/cmd/uf.png", ":/imgs/Imgs/cmd/db.png", ":/imgs/Imgs/cmd/df.png", ":/imgs/Imgs/cmd/u.png",
    ":/imgs/Imgs/cmd/d.png",  ":/imgs/Imgs/cmd/f.png",  ":/imgs/Imgs/cmd/b2.png"};

// --- the command list -------------------------------------------------------

QCommandsList::QCommandsList(QObject *parent, QCommands *commands) : QAbstractTableModel(parent) {
    // Without commands the list stays empty. Missing groups are skipped, so a row number need not
    // equal the command's index: if command 1 is missing, row 1 holds command 2.
    for (int i = 0; commands && i < commands->commandCount(); ++i) {
        QCommand *group = commands->commandAt(i);
        if (!group) continue;
        rows.append(new Row{.checked = true, .name = group->name(false), .command = group->command()});
    }
}

QCommandsList::~QCommandsList() {
    // The rows were made with new in the constructor and belong to the model.
    qDeleteAll(rows);
}

int QCommandsList::rowCount(const QModelIndex &) const {
    return rows.size();
}

int QCommandsList::columnCount(const QModelIndex &) const {
    return 2;
}

// Column 0 holds the name with its check box, column 1 the command text. The check state is given
// as Qt's numbers, 2 for checked and 0 for unchecked, and only in column 0, so the view draws no
// box beside the command.
QVariant QCommandsList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size()) return QVariant();
    const Row *r = rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == 0) return r->name;
        if (index.column() == 1) return r->command;
        return QVariant();
    }
    if (role == Qt::CheckStateRole && index.column() == 0) return r->checked ? 2 : 0;
    return QVariant();
}

// Changes the row only and never the project's command, so a new name counts just for this export.
// Text is accepted in column 0 alone; a check state other than 2 counts as unchecked. The signal
// after a change makes the view redraw the cell.
bool QCommandsList::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= rows.size()) return false;
    Row *r = rows[index.row()];
    if (role == Qt::EditRole && index.column() == 0) {
        r->name = value.toString();
    } else if (role == Qt::CheckStateRole) {
        r->checked = value.toInt() == 2;
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant QCommandsList::headerData(int section, Qt::Orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // The context string is part of the lookup key, so the translations are found only while it
    // and the source text stay the same.
    if (section == 0) return QCoreApplication::translate("QAbstractTableModel", "Name");
    if (section == 1) return QCoreApplication::translate("QAbstractTableModel", "Command");
    return QVariant();
}

// Both columns get the same flags. An editor can therefore open on a command too, but setData
// refuses its text and the command stays as it was.
Qt::ItemFlags QCommandsList::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
}

// --- page text ----------------------------------------------------------------

QString htmlEscaped(const QString &text) {
    // One pass over the source, so the ampersand of a replacement is never escaped again, as it
    // could be with one replace call after another. Both kinds of quote are covered too, which
    // lets the result stand inside a quoted attribute.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Turns a command text into icon tags by taking the first matching token at each position. Case
// matters: B is the direction back and b the button. For "DF, a" the result is the df icon, a
// comma and a space as text, then the a icon. The tags point to the images folder relative to the
// page, where exportPage puts the files.
QString commandHtml(const QString &command) {
    // Longest first, so that "DF" is one icon and not D followed by F.
    struct Token {
        const char *text;
        const char *icon;
    };
    static const Token tokens[] = {
        {.text = "UB", .icon = "ub"}, {.text = "UF", .icon = "uf"}, {.text = "DB", .icon = "db"},
        {.text = "DF", .icon = "df"}, {.text = "U", .icon = "u"},   {.text = "D", .icon = "d"},
        {.text = "F", .icon = "f"},   {.text = "B", .icon = "b2"},  {.text = "a", .icon = "a"},
        {.text = "b", .icon = "b"},   {.text = "c", .icon = "c"},   {.text = "x", .icon = "x"},
        {.text = "y", .icon = "y"},   {.text = "z", .icon = "z"},   {.text = "s", .icon = "s"}};
    QString out;
    int i = 0;
    while (i < command.size()) {
        const Token *hit = nullptr;
        for (const Token &t : tokens) {
            const QLatin1String text(t.text);
            // Near the end midRef returns fewer characters than asked for, so a two-letter token
            // cannot match the last letter alone.
            if (command.midRef(i, text.size()) == text) {
                hit = &t;
                break;
            }
        }
        if (hit) {
            out += QStringLiteral("<img src=\"images/%1.png\"/>").arg(QLatin1String(hit->icon));
            i += int(qstrlen(hit->text));
        } else {
            // Anything that is no token is kept as text, escaped one character at a time.
            out += htmlEscaped(command.mid(i, 1));
            ++i;
        }
    }
    return out;
}

// Writes an image beside the old file and puts it in place once complete;
// a path that is not a regular file is left alone.
static bool saveImageFile(const QImage &image, const QString &path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return false;
    QKitSaveFile file(path);
    // If opening or encoding fails, commit is not reached and the old picture stays. A null image
    // ends here too, because save() returns false for it.
    if (!openSaveFile(file, QIODevice::WriteOnly, nullptr) || !image.save(&file, "PNG")) return false;
    return file.commit();
}

// --- the dialog ---------------------------------------------------------------

ExpHtmlDlg::ExpHtmlDlg(QWidget *parent, QProject *project)
    : QDialog(parent), ui(new Form), project(project), model(nullptr) {
    // The order matters: the texts and the layout list need the widgets, and fillLayouts reads the
    // folder set just before it.
    buildForm();
    retranslateForm();
    layouts = QInterface::programFolder() + QStringLiteral("/layouts/");
    fillLayouts();
    // The table is the model's parent and deletes it. Without a project the model gets null and
    // shows no rows.
    model = new QCommandsList(ui->cmds, project ? project->commands() : nullptr);
    ui->cmds->setModel(model);
    // OK closes the dialog first, then the export asks for the page.
    connect(ui->buttonBox, SIGNAL(accepted()), this, SLOT(accept()));
    connect(ui->buttonBox, SIGNAL(rejected()), this, SLOT(reject()));
    // Connects on_buttonBox_accepted through the object name "buttonBox" given in buildForm, so
    // renaming either one breaks the export. Slots run in the order they were connected, so this
    // one comes after accept().
    QMetaObject::connectSlotsByName(this);
}

ExpHtmlDlg::~ExpHtmlDlg() {
    // Frees only the struct; the widgets are children of the dialog and go with it.
    delete ui;
}

// Creates the widgets and layouts without any texts, which retranslateForm sets afterwards.
// Options and captions are on the left, the command table on the right and the buttons below.
void ExpHtmlDlg::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ExpHtmlDlg"));
    resize(549, 431);
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };
    ui->verticalLayout = new QVBoxLayout(this);
    named(ui->verticalLayout, "verticalLayout");
    // Made without a parent; addLayout further down hands this layout and the two columns over to
    // the main layout.
    ui->horizontalLayout = new QHBoxLayout();
    named(ui->horizontalLayout, "horizontalLayout");
    ui->horizontalLayout->setSpacing(4);
    ui->leftColumn = new QVBoxLayout();
    named(ui->leftColumn, "verticalLayout_2");
    ui->leftColumn->setSpacing(4);
    ui->rightColumn = new QVBoxLayout();
    named(ui->rightColumn, "verticalLayout_3");
    ui->rightColumn->setSpacing(6);

    auto label = [&](const char *name) {
        auto *l = new QLabel(this);
        named(l, name);
        return l;
    };
    ui->label = label("label");
    // The fixed height keeps the caption from stretching when the column has height to spare.
    ui->label->setFixedHeight(ui->label->sizeHint().height());
    ui->lay = new QComboBox(this);
    named(ui->lay, "lay");
    ui->label_2 = label("label_2");
    ui->label_2->setFixedHeight(ui->label_2->sizeHint().height());
    ui->mail = new QLineEdit(this);
    named(ui->mail, "mail");
    ui->label_3 = label("label_3");
    ui->label_3->setFixedHeight(ui->label_3->sizeHint().height());
    ui->site = new QLineEdit(this);
    named(ui->site, "site");
    ui->groupBox = new QGroupBox(this);
    named(ui->groupBox, "groupBox");
    ui->groupLayout = new QVBoxLayout(ui->groupBox);
    named(ui->groupLayout, "verticalLayout_4");
    ui->label_4 = new QLabel(ui->groupBox);
    named(ui->label_4, "label_4");
    ui->title = new QLineEdit(ui->groupBox);
    named(ui->title, "title");
    ui->label_5 = new QLabel(ui->groupBox);
    named(ui->label_5, "label_5");
    ui->text = new QPlainTextEdit(ui->groupBox);
    named(ui->text, "text");
    // The casts give the list a single element type, without which it could not be deduced. The
    // order here is the order from top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(ui->label_4), static_cast<QWidget *>(ui->title),
                       static_cast<QWidget *>(ui->label_5), static_cast<QWidget *>(ui->text)})
        ui->groupLayout->addWidget(w);
    ui->hline = new QCheckBox(this);
    named(ui->hline, "hline");
    ui->bold = new QCheckBox(this);
    named(ui->bold, "bold");
    for (QWidget *w : {static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->lay),
                       static_cast<QWidget *>(ui->label_2), static_cast<QWidget *>(ui->mail),
                       static_cast<QWidget *>(ui->label_3), static_cast<QWidget *>(ui->site),
                       static_cast<QWidget *>(ui->groupBox), static_cast<QWidget *>(ui->hline),
                       static_cast<QWidget *>(ui->bold)})
        ui->leftColumn->addWidget(w);

    ui->label_6 = label("label_6");
    ui->cmds = new QTableView(this);
    named(ui->cmds, "cmds");
    ui->cmds->horizontalHeader()->setVisible(true);
    ui->cmds->verticalHeader()->setVisible(false);
    ui->rightColumn->addWidget(ui->label_6);
    ui->rightColumn->addWidget(ui->cmds);

    ui->horizontalLayout->addLayout(ui->leftColumn);
    ui->horizontalLayout->addLayout(ui->rightColumn);
    ui->verticalLayout->addLayout(ui->horizontalLayout);
    ui->buttonBox = new QDialogButtonBox(this);
    named(ui->buttonBox, "buttonBox");
    ui->buttonBox->setOrientation(Qt::Horizontal);
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ui->verticalLayout->addWidget(ui->buttonBox);
}

// Some of these captions also end up in the page: exportPage takes the e-mail, home page and
// command captions from the labels, and the text caption when no title is typed. Changing them
// here changes the exported page as well.
void ExpHtmlDlg::retranslateForm() {
    setWindowTitle(tr("Export to HTML"));
    ui->label->setText(tr("Layout:"));
    ui->label_2->setText(tr("E-Mail:"));
    ui->label_3->setText(tr("Home page:"));
    ui->groupBox->setTitle(tr("Acknowledgements, comments:"));
    ui->label_4->setText(tr("Title:"));
    ui->label_5->setText(tr("Text:"));
    ui->hline->setText(tr("Horizontal line between commands"));
    ui->bold->setText(tr("Command names in bold"));
    ui->label_6->setText(tr("Commands:"));
}

void ExpHtmlDlg::fillLayouts() {
    // Sorted by name, without symbolic links or unreadable files. If the folder is missing the
    // list is empty, the box stays empty and exportPage returns false.
    const QFileInfoList entries =
        QDir(layouts).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The complete suffix starts at the first dot, so "x.html" is listed while "x.old.html",
        // with the suffix "old.html", is not.
        if (entry.completeSuffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0) continue;
        // The file itself goes with the name: "x.HTML" is listed as x and read as x.HTML.
        ui->lay->addItem(entry.completeBaseName(), entry.absoluteFilePath());
    }
}

QString ExpHtmlDlg::layoutPath() const {
    // The full path stored by fillLayouts; with no layout chosen the data is invalid and becomes
    // an empty string.
    return ui->lay->currentData().toString();
}

void ExpHtmlDlg::on_buttonBox_accepted() {
    const QString page =
        askSaveFileName(this, QString(), project ? project->lastPath(QStringLiteral("proj_path")) : QString(),
                        tr("HyperText Markup Language (*.html)"));
    // An empty name means the file dialog was cancelled.
    if (page.isEmpty()) return;
    exportPage(page);
}

namespace {

// Puts the remap table back as it was, however the export ends.
struct RemapRowZero {
    // Must not be null, since both the constructor and the destructor use it. The row added at 0
    // is the one removed at the end, so other code must leave the row positions alone in between.
    QRemapModel *remap;
    explicit RemapRowZero(QRemapModel *remap) : remap(remap) { remap->insert(0); }
    ~RemapRowZero() { remap->remove(0); }
};

} // namespace

// Returns true only when the page has been written in full. A missing path, layout or project and
// an unreadable layout return false without a message; a failure to write the page is reported in
// a warning.
bool ExpHtmlDlg::exportPage(const QString &pagePath) {
    const QString layout = layoutPath();
    if (pagePath.isEmpty() || layout.isEmpty() || !project) return false;
    QFile in;
    if (!QFileInfo(layout).isFile() || !openKitReadFile(in, layout)) return false;
    QString page = QTextStream(&in).readAll();
    in.close();

    QDefinitions *defs = project->definitions();
    // Looks up a value of the "info" section, already escaped for the page; without definitions it
    // is empty.
    auto info = [defs](const char *key) {
        return defs ? htmlEscaped(defs->findValue(QStringLiteral("info"), QLatin1String(key))) : QString();
    };
    QString charName;
    if (defs && defs->processor() && defs->processor()->hierarchy())
        charName = defs->processor()->hierarchy()->title();
    const QString displayName = info("displayname");
    // Escaping comes first, otherwise the line break tags put in for the newlines would be escaped
    // and show up as text.
    QString text = htmlEscaped(ui->text->toPlainText());
    text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // The title typed above the text, in the same group, heads the text on
    // the page; without one, the text field's caption does. The page itself
    // is headed by the character.
    const QString title = ui->title->text().trimmed();
    const QString textHeading = htmlEscaped(title.isEmpty() ? ui->label_5->text() : title);

    // Values from the project or the form are escaped before they get here or in their entry. The
    // first entry keeps the title tag and adds the name behind it; replace() does not search the
    // text it has just inserted, so this ends after one pass.
    const QPair<QString, QString> fields[] = {
        {QStringLiteral("<title>"), QStringLiteral("<title>") + displayName},
        {QStringLiteral("!pm displayname!"), displayName},
        {QStringLiteral("!pm titlename!"), tr("Name: ")},
        {QStringLiteral("!pm titledate!"), tr("Date: ")},
        {QStringLiteral("!pm titleversion!"), tr("Version: ")},
        {QStringLiteral("!pm titleauthor!"), tr("Author: ")},
        {QStringLiteral("!pm charname!"), htmlEscaped(charName)},
        {QStringLiteral("!pm chardate!"), info("versiondate")},
        {QStringLiteral("!pm tarkoversion!"), info("tarkoversion")},
        {QStringLiteral("!pm author!"), info("author")},
        {QStringLiteral("!pm titleanim!"), tr("Palettes: ")},
        {QStringLiteral("!pm titleemail!"), htmlEscaped(ui->label_2->text())},
        {QStringLiteral("!pm titlehomepage!"), htmlEscaped(ui->label_3->text())},
        {QStringLiteral("!pm email!"), htmlEscaped(ui->mail->text())},
        {QStringLiteral("!pm homepage!"), htmlEscaped(ui->site->text())},
        {QStringLiteral("!pm titletext!"), textHeading},
        {QStringLiteral("!pm text!"), text},
    };
    // Replaces each occurrence; a placeholder the layout does not have is simply not found, so
    // layouts may leave fields out.
    for (const auto &f : fields)
        page.replace(f.first, f.second);

    // A page saved as /tmp/page.html gets /tmp/images/, which fits the relative links in the tags.
    // The picture names are fixed, so pages exported to the same folder share these files.
    const QString images = QFileInfo(pagePath).absolutePath() + QStringLiteral("/images/");
    QDir().mkpath(images);
    QSprites *sprites = project->sprites();

    struct Portrait {
        const char *placeholder;
        quint32 number;
        const char *file;
        bool sized;
    };
    // Both portraits come from sprite group 9000, image 1 for the big one and 0 for the small one.
    // Only the big one gets its width and height written into the tag.
    const Portrait portraits[] = {
        {.placeholder = "!pm bigportrait!", .number = 1, .file = "big.png", .sized = true},
        {.placeholder = "!pm smallportrait!", .number = 0, .file = "small.png", .sized = false}};
    for (const Portrait &p : portraits) {
        const QString placeholder = QLatin1String(p.placeholder);
        // A portrait the layout does not ask for is neither looked up nor written.
        if (!page.contains(placeholder)) continue;
        QString tag;
        // If there are no sprites or no such image, the tag stays empty and the placeholder is
        // just removed.
        const int at = sprites ? sprites->find(0, 9000, p.number) : -1;
        if (at >= 0) {
            const QImage image = sprites->at(uint(at))->image(2);
            saveImageFile(image, images + QLatin1String(p.file));
            tag = p.sized ? QStringLiteral("<img src=\"images/%1\" width=\"%2\" height=\"%3\">")
                                .arg(QLatin1String(p.file))
                                .arg(image.width())
                                .arg(image.height())
                          : QStringLiteral("<img src=\"images/%1\">").arg(QLatin1String(p.file));
        }
        page.replace(placeholder, tag);
    }

    if (sprites) {
        // The extra row lasts until the end of this block, so each animation below is saved while
        // it is in place.
        RemapRowZero row(sprites->remap());
        QAnimations *animations = project->animations();
        for (int n = 1; n <= 12; ++n) {
            // The closing exclamation mark keeps number 1 from matching the start of 10, 11 or 12.
            const QString placeholder = QStringLiteral("!pm anim%1!").arg(n);
            QString tag;
            if (page.contains(placeholder)) {
                const int stand = animations ? animations->find(0, QStringLiteral("0")) : -1;
                // A number without a palette in group 1, or a project without action 0, leaves the
                // tag empty and the placeholder disappears.
                if (stand >= 0 && sprites->findPalette(0, 1, quint32(n)) >= 0) {
                    // Has to come before the GIF is saved, as it picks the colours. For n = 3
                    // palette 1,1 is mapped to 1,3 and the result goes to anim_3.gif; the next
                    // number overwrites the same entry of row 0.
                    sprites->remap()->setItem(0, QSubItem(1, 1), QSubItem(1, quint32(n)));
                    const QString file = QStringLiteral("anim_%1.gif").arg(n);
                    saveAnimationGif(images + file, project, stand);
                    tag = QStringLiteral("<img src=\"images/%1\">").arg(file);
                }
            }
            page.replace(placeholder, tag);
        }
    }

    page.replace(QStringLiteral("!pm titlecomm!"), htmlEscaped(ui->label_6->text()));

    // Must run before the loop, which reads the icons from the resources.
    initCommandIcons();
    // Writes the whole set, whether or not the listed commands use each icon. The bound has to
    // match the length of both icon lists.
    for (int i = 0; i < 15; ++i) {
        const QImage icon = readKitImage(QLatin1String(commandIconFiles[i]));
        saveImageFile(icon, images + QLatin1String(commandIconNames[i]) + QStringLiteral(".png"));
    }

    QString block;
    const bool bold = ui->bold->isChecked();
    const bool hline = ui->hline->isChecked();
    for (int i = 0; i < model->rowCount(); ++i) {
        // Taken from the table's model and not from the project, so names edited in the dialog and
        // cleared boxes count.
        const QCommandsList::Row *r = model->row(i);
        if (!r->checked) continue;
        if (bold) block += QLatin1String("<strong>");
        block += htmlEscaped(r->name);
        if (bold) block += QLatin1String("</strong>");
        block += QLatin1String("<br/>");
        block += commandHtml(r->command);
        // Each command ends with a rule or a line break, the last one included.
        block += hline ? QLatin1String("<hr/>") : QLatin1String("<br/>");
    }
    // The commands go in last, so a command name that looks like a placeholder is left as typed.
    page.replace(QStringLiteral("!pm commands!"), block);

    // The page replaces an old one only once it is complete.
    const QFileInfo target(pagePath);
    QKitSaveFile out(pagePath);
    QString why;
    bool written = false;
    // Each way to fail leaves its reason in why: the wrong kind of target here, a failed opening
    // through the pointer, a failed write further down. The single warning at the end shows it.
    if (target.exists() && !target.isFile()) {
        why = tr("%1 is not a regular file").arg(QDir::toNativeSeparators(pagePath));
    } else if (openSaveFile(out, QIODevice::WriteOnly, &why)) {
        QTextStream stream(&out);
        stream << page;
        // The stream buffers its text, so it has to be flushed before its status means anything
        // and before the file is committed. If the status is bad, commit is skipped and an old
        // page stays in place.
        stream.flush();
        written = stream.status() == QTextStream::Ok && out.commit();
        if (!written)
            why =
                tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(pagePath), out.errorString());
    }
    if (!written) promptWarning(tr("Export to HTML"), tr("The page could not be written: %1").arg(why));
    return written;
}

#include "moc_exphtmldlg.cpp"
