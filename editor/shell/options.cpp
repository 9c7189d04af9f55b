/*
 * Moves the editor's settings between one shared store and the dialog's widgets. loadSettings
 * fills the form from tarkoModel()->settings and storeSettings writes it back, so the two must
 * agree on keys, index order and radio numbering. Two flags steer the combo handlers: ready is off
 * while lists are refilled, so that those signals have no effect, and presetRead tells
 * loadSettings whether the preset handler has run. A preset's file names an iconset, a stylesheet
 * and a colorset, and a stored name that is not empty overrides it. Colour edits go straight to
 * the colour set manager, engine edits to the store's model.
 */
#include "editor/settings/dialogowner.h"
#include "editor/shell/options.h"

#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFontComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>

#include <algorithm>

#include "editor/settings/codepages.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qstylemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/shell/optionsform.h"
#include "editor/widgets/qpresetmanager.h"
#include "editor/settings/qkitsavefile.h"

namespace {

// A function static is built on first use, so setEntryDialog works whatever the order of static
// initialisation. It starts empty, and Add and Edit test it first, since calling an empty
// std::function throws.
Options::EntryDialog &entryDialog() {
    static Options::EntryDialog dialog;
    return dialog;
}

const QString configurationFilter = QStringLiteral("Pelmora 3 Configuration (*.pmc3)");

// Text roles (rows 0 to 9) carry bold and italic flags; the area roles do not.
const int textRoleCount = 10;

// The item of a combo whose text is exactly `text`; -1 when none is.
int itemOf(const QComboBox *combo, const QString &text) {
    // Case counts: "classic" does not find "Classic". Callers hand the result to setCurrentIndex
    // unchecked, where -1 clears the selection.
    return combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// A combo's index as a setting. A combo left without a selection (the stored
// number was none of its items) keeps the stored number: -1 would reach the
// tables the number indexes.
void storeIndex(QMap<QString, QVariant> &settings, const char *key, const QComboBox *combo) {
    // With cache_type stored as 7, a combo of two items shows nothing, and 7 is still in the store
    // after Apply.
    if (combo->currentIndex() >= 0) settings[QLatin1String(key)] = QVariant(combo->currentIndex());
}

// The iconset and style sheet rule: the setting keeps an equal value, becomes
// empty (the preset's choice) for the preset's name, else takes the text.
void storeName(QMap<QString, QVariant> &settings, const char *key, const QString &text,
               const QString &presetName) {
    // A missing key is added with an empty value, which stands for the preset's choice. With
    // "Classic" as the preset's name and as the text, a stored "" stays "", a stored "Dark"
    // becomes "", and a stored "Classic" is kept.
    QVariant &value = settings[QLatin1String(key)];
    if (text == value.toString()) return;
    value = QVariant(text == presetName ? QString() : text);
}

} // namespace

void Options::setEntryDialog(EntryDialog dialog) {
    entryDialog() = std::move(dialog);
}

// The dialog lives on the stack, so it is gone when this returns, ahead of its parent window.
// showDialog blocks until the user closes it, so `applied` can run several times within one call.
void Options::open(QWidget *mainWindow, QActionManager *actions, const std::function<void()> &applied) {
    Options dialog(QCoreApplication::applicationDirPath(), mainWindow);
    dialog.setActionManager(actions);
    // An empty function is not connected, as calling it on Apply would throw.
    if (applied) connect(&dialog, &Options::applied, &dialog, applied);
    dialog.showDialog();
}

// The code page list is filled here once, in codec order, so the combo's index is the codec number
// that default_codepage holds. The other lists wait for loadSettings.
Options::Options(const QString &appFolder, QWidget *parent)
    : QDialog(parent), ui(new Ui::Options), appFolder(appFolder) {
    ready = true;
    ui->setupUi(this);
    adjustSize();
    for (int i = 0; i < codecCount(); ++i)
        ui->codePage->addItem(codecName(i));
}

// The widgets are children of the dialog, made so by setupUi, and the base class deletes them
// after this.
Options::~Options() {
    delete ui;
}

// The engine view has no selection model until it gets its model, which is why the engine slots
// test for null. setModel takes no ownership, so closing the dialog leaves the shared store and
// managers alive.
bool Options::showDialog() {
    ui->tarkoList->setModel(tarkoModel());
    if (QColorsetManager::instance()) ui->colors->setModel(QColorsetManager::instance());
    if (actions) {
        ui->atalhos->setModel(actions);
        // Widths follow the model, since a header has no sections to resize before it.
        ui->atalhos->setColumnWidth(0, 250);
        ui->atalhos->setColumnWidth(1, 150);
    }
    loadSettings();
    return exec() == QDialog::Accepted;
}

// Runs at opening and again after defaults or a configuration file are loaded, so it must cope
// with widgets that already show values. Lists are refilled before a name is looked up in them,
// and the preset is read before the stored names override it.
void Options::loadSettings() {
    // operator[] inserts a missing key as an invalid QVariant, which reads below as false, 0 or an
    // empty string. A configuration without some key therefore loads without a check.
    QMap<QString, QVariant> &s = tarkoModel()->settings;

    ui->confirmExit->setChecked(s[QStringLiteral("confirm_close")].toBool());
    ui->confirmDelete->setChecked(s[QStringLiteral("confirm_delete")].toBool());
    // An index outside the list leaves the combo without a selection, the case storeIndex provides
    // for.
    ui->cacheMode->setCurrentIndex(s[QStringLiteral("cache_type")].toInt());
    ui->cacheCompression->setChecked(s[QStringLiteral("cache_compression")].toBool());
    ui->backupLoad->setChecked(s[QStringLiteral("backup_onload")].toBool());
    ui->confirmPalSave->setChecked(s[QStringLiteral("ask_save_palettes")].toBool());
    ui->fileW->setChecked(s[QStringLiteral("enable_file_watcher")].toBool());
    ui->sortFiles->setChecked(s[QStringLiteral("sort_file_names")].toBool());

    // Languages.
    QLanguageManager *languages = QLanguageManager::instance();
    // The refill makes item 0 current while ready is off. If the stored language is item 0,
    // setCurrentIndex(0) changes nothing and sends no signal, so the labels depend on the direct
    // call below. clear() runs with ready still on, but the handler's range check turns its -1
    // away.
    const int oldLanguage = ui->langName->currentIndex();
    ui->langName->clear();
    ready = false;
    for (int i = 0; languages && i < languages->count(); ++i)
        ui->langName->addItem(languages->languageAt(i)->name);
    ready = true;
    const int language = languages ? languages->indexOf(s[QStringLiteral("language")].toString()) : -1;
    ui->langName->setCurrentIndex(language);
    if (language != oldLanguage) on_langName_currentIndexChanged(language);

    // The lists of the interface page.
    const int oldPreset = ui->preset->currentIndex();
    // The first item added to an empty combo becomes current and sends a signal. With ready on,
    // that would run the preset and colorset handlers in the middle of the refill.
    ready = false;
    ui->colorset->clear();
    if (QColorsetManager *sets = QColorsetManager::instance()) {
        for (int i = 0; i < sets->count(); ++i)
            ui->colorset->addItem(sets->name(i));
    }
    ui->preset->clear();
    if (QPresetManager *presets = QPresetManager::instance()) {
        for (int i = 0; i < presets->count(); ++i)
            ui->preset->addItem(presets->name(i));
    }
    ui->iconset->clear();
    if (QIconsetManager *icons = QIconsetManager::instance()) {
        for (int i = 0; i < icons->count(); ++i)
            ui->iconset->addItem(icons->name(i));
    }
    ui->stylesheet->clear();
    if (QStyleManager *styles = QStyleManager::instance()) {
        for (int i = 0; i < styles->count(); ++i)
            ui->stylesheet->addItem(styles->name(i));
    }
    ready = true;

    // The preset, whose file moves the three combos below to its choices. The
    // refill left those combos on their first items, so the file is read even
    // when the preset is the one shown before.
    const int preset = itemOf(ui->preset, s[QStringLiteral("preset")].toString());
    // Cleared so that the test below can tell whether setCurrentIndex reached the handler. With
    // the preset at item 0, the refill has already selected it: no signal comes, presetRead stays
    // false and the handler is called by hand.
    presetRead = false;
    ui->preset->setCurrentIndex(preset);
    if (preset != oldPreset || (preset >= 0 && !presetRead))
        on_preset_currentIndexChanged(ui->preset->itemText(preset));

    const QString iconset = s[QStringLiteral("iconset")].toString();
    // An empty entry means the preset's choice, which the handler has just selected, so the combo
    // is left alone.
    if (!iconset.isEmpty()) ui->iconset->setCurrentIndex(itemOf(ui->iconset, iconset));
    const QString stylesheet = s[QStringLiteral("stylesheet")].toString();
    if (!stylesheet.isEmpty()) ui->stylesheet->setCurrentIndex(itemOf(ui->stylesheet, stylesheet));
    const QString colorset = s[QStringLiteral("colorset")].toString();
    // The store holds the fixed word "Custom" while item 0 shows a translated name, so a search by
    // text could miss it. ready is on here: a change of index runs the colorset handler, which
    // loads that set.
    if (colorset == QLatin1String("Custom"))
        ui->colorset->setCurrentIndex(0);
    else if (!colorset.isEmpty())
        ui->colorset->setCurrentIndex(itemOf(ui->colorset, colorset));

    ui->ogl->setChecked(s[QStringLiteral("use_opengl")].toBool());
    ui->onionEffect->setCurrentIndex(s[QStringLiteral("onion_effect")].toInt());
    // Sliders and spin boxes clamp to their range, so a stored number outside it shows as the
    // nearest limit, and Apply writes that limit back.
    ui->onionOpac->setValue(s[QStringLiteral("onion_opacity")].toInt());
    // The low byte decides: 257 selects as 1 does, and -1 becomes 255 and falls to the default.
    switch (s[QStringLiteral("crosshair_type")].toInt() & 0xff) {
    case 1:
        ui->crossMod->setChecked(true);
        break;
    case 2:
        ui->crossCustom->setChecked(true);
        break;
    default:
        ui->crossDef->setChecked(true);
        break;
    }
    ui->crossSpr->setText(s[QStringLiteral("crosshair_sprite")].toString());
    ui->crossAir->setText(s[QStringLiteral("crosshair_animation")].toString());
    ui->crossEx->setText(s[QStringLiteral("crosshair_extra")].toString());
    ui->clsnOpc->setValue(s[QStringLiteral("clsn_opacity")].toInt());
    // The default backgrounds set their offsets; the stored offsets follow.
    QRadioButton *const backgrounds[] = {ui->bkNone, ui->bkDef2, ui->bkDef4,
                                         ui->bkDef7, ui->bkDef1, ui->bkCustom};
    // The mask keeps a negative number from indexing the array: -1 gives 255, which is above 5 and
    // falls back to entry 0, bkNone. 3 gives bkDef7. The array's order is the stored numbering and
    // must match storeSettings.
    const int background = s[QStringLiteral("background_type")].toInt() & 0xff;
    backgrounds[background <= 5 ? background : 0]->setChecked(true);
    ui->bkX->setValue(s[QStringLiteral("background_x")].toInt());
    ui->bkY->setValue(s[QStringLiteral("background_y")].toInt());
    ui->bkFile->setText(s[QStringLiteral("background_file")].toString());
    ui->clnsAxis->setChecked(s[QStringLiteral("clsn_over_axis")].toBool());
    ui->sprGuides->setChecked(s[QStringLiteral("sprite_over_guides")].toBool());
    ui->zoomMode->setCurrentIndex(s[QStringLiteral("zoom_mode")].toInt());
    ui->zoomCenter->setCurrentIndex(s[QStringLiteral("zoom_center")].toInt());
    ui->revAxis->setChecked(s[QStringLiteral("reverse_spr_axis")].toBool());

    ui->codePage->setCurrentIndex(s[QStringLiteral("default_codepage")].toInt());
    ui->fontName->setCurrentFont(QFont(s[QStringLiteral("font_name")].toString()));
    ui->fontSize->setValue(s[QStringLiteral("font_size")].toInt());
    ui->lineNum->setChecked(s[QStringLiteral("code_line_numbers")].toBool());
    ui->highLine->setChecked(s[QStringLiteral("code_highlight_line")].toBool());
    ui->highBlock->setChecked(s[QStringLiteral("code_highlight_blocks")].toBool());
    ui->foldMark->setChecked(s[QStringLiteral("code_folding_markers")].toBool());
    ui->parenMatch->setChecked(s[QStringLiteral("code_paren_matching")].toBool());
    ui->lineNav->setChecked(s[QStringLiteral("auto_expand_tree")].toBool());
}

void Options::storeSettings() {
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    auto flag = [&s](const char *key, const QAbstractButton *box) {
        s[QLatin1String(key)] = QVariant(box->isChecked());
    };

    flag("confirm_close", ui->confirmExit);
    flag("ask_save_palettes", ui->confirmPalSave);
    flag("confirm_delete", ui->confirmDelete);
    flag("backup_onload", ui->backupLoad);
    flag("enable_file_watcher", ui->fileW);
    flag("sort_file_names", ui->sortFiles);
    storeIndex(s, "cache_type", ui->cacheMode);
    flag("cache_compression", ui->cacheCompression);
    QLanguageManager *languages = QLanguageManager::instance();
    // The combo's items were added in manager order, so its index finds the name. Storing the name
    // lets a language change its place in the list.
    s[QStringLiteral("language")] =
        QVariant(languages ? languages->name(ui->langName->currentIndex()) : QString());

    s[QStringLiteral("preset")] = QVariant(ui->preset->currentText());
    // The preset names compared here were filled in by the preset handler. Leaving a combo where
    // the preset put it keeps an empty entry empty, so a later change of preset carries the
    // iconset along.
    storeName(s, "iconset", ui->iconset->currentText(), presetIconset);
    storeName(s, "stylesheet", ui->stylesheet->currentText(), presetStylesheet);
    QColorsetManager *sets = QColorsetManager::instance();
    // Item 0 is recognised by its translated name but stored as "Custom", so the setting survives
    // a change of language. The edited colours lived in the manager until now and are written to a
    // file here. A failed save is reported, and the remaining settings are still stored.
    if (ui->colorset->currentText() == QColorsetManager::customName()) {
        s[QStringLiteral("colorset")] = QVariant(QStringLiteral("Custom"));
        if (sets && !sets->save(sets->folder() + QStringLiteral("/Custom.xml"), false))
            promptCritical(tr("Options"),
                           tr("The custom colorset was not saved: %1").arg(sets->errorString()));
    } else {
        storeName(s, "colorset", ui->colorset->currentText(), presetColorset);
    }

    flag("use_opengl", ui->ogl);
    storeIndex(s, "onion_effect", ui->onionEffect);
    s[QStringLiteral("onion_opacity")] = QVariant(ui->onionOpac->value());
    // The same numbers as in the switch of loadSettings, with 0 for crossDef.
    s[QStringLiteral("crosshair_type")] = QVariant(ui->crossMod->isChecked()      ? 1
                                                   : ui->crossCustom->isChecked() ? 2
                                                                                  : 0);
    s[QStringLiteral("crosshair_sprite")] = QVariant(ui->crossSpr->text());
    s[QStringLiteral("crosshair_animation")] = QVariant(ui->crossAir->text());
    s[QStringLiteral("crosshair_extra")] = QVariant(ui->crossEx->text());
    s[QStringLiteral("clsn_opacity")] = QVariant(ui->clsnOpc->value());
    // bkNone is left out because it is number 0, the value that remains when none of these is
    // checked. Position i stands for i + 1: with bkDef7 checked the loop stops at i = 2 and stores
    // 3, its place in the array of loadSettings.
    const QRadioButton *const backgrounds[] = {ui->bkDef2, ui->bkDef4, ui->bkDef7, ui->bkDef1, ui->bkCustom};
    int background = 0;
    for (int i = 0; i < 5 && !background; ++i)
        if (backgrounds[i]->isChecked()) background = i + 1;
    s[QStringLiteral("background_type")] = QVariant(background);
    s[QStringLiteral("background_x")] = QVariant(ui->bkX->value());
    s[QStringLiteral("background_y")] = QVariant(ui->bkY->value());
    s[QStringLiteral("background_file")] = QVariant(ui->bkFile->text());
    flag("clsn_over_axis", ui->clnsAxis);
    flag("sprite_over_guides", ui->sprGuides);
    storeIndex(s, "zoom_mode", ui->zoomMode);
    storeIndex(s, "zoom_center", ui->zoomCenter);
    flag("reverse_spr_axis", ui->revAxis);

    storeIndex(s, "default_codepage", ui->codePage);
    s[QStringLiteral("font_name")] = QVariant(ui->fontName->currentFont().family());
    s[QStringLiteral("font_size")] = QVariant(ui->fontSize->value());
    flag("code_line_numbers", ui->lineNum);
    flag("code_highlight_line", ui->highLine);
    flag("code_highlight_blocks", ui->highBlock);
    flag("code_folding_markers", ui->foldMark);
    flag("code_paren_matching", ui->parenMatch);
    flag("auto_expand_tree", ui->lineNav);
}

// --- the bottom row ---------------------------------------------------------

void Options::on_pushButton_2_clicked() {
    // The store is written first, so that receivers of applied() find the new values there. The
    // dialog stays open.
    storeSettings();
    emit applied();
}

// Nothing is taken from the widgets here; what an earlier Apply wrote remains.
void Options::on_pushButton_clicked() {
    reject();
}

void Options::on_pushButton_9_clicked() {
    tarkoModel()->loadDefaults();
    loadSettings();
    // Comes last for two reasons: loadSettings loads a colour set only when the combo's index
    // changes, and it renews presetColorset, the fallback for an empty entry.
    reloadColorset();
}

void Options::on_pushButton_4_clicked() {
    const QString path = askOpenFileName(this, tr("Open configuration"), QString(), configurationFilter);
    if (path.isEmpty()) return;
    // The file is read into a store of its own: only a configuration that
    // loaded replaces the settings and the engines.
    QTarkoModel read;
    if (!read.load(path)) {
        promptCritical(tr("Open configuration"),
                       tr("The configuration was not opened: %1\nThe settings and engines are unchanged.")
                           .arg(read.errorString()));
        return;
    }
    QTarkoModel *store = tarkoModel();
    // Copied into the existing store, not swapped for it, as the engine view holds a pointer to
    // that model. The old entries are cleared first, so the two lists do not mix.
    store->settings = read.settings;
    store->clearEntries();
    for (int row = 0; row < read.rowCount(); ++row) {
        store->addEntry(read.entry(row));
    }
    loadSettings();
    reloadColorset();
}

void Options::on_pushButton_3_clicked() {
    const QString path = askSaveFileName(this, tr("Save configuration"), QString(), configurationFilter);
    if (path.isEmpty()) return;
    // Widget changes that were not applied are missing from the file, since storeSettings is not
    // called here.
    QTarkoModel *store = tarkoModel();
    if (!store->save(path))
        promptCritical(tr("Save configuration"),
                       tr("The configuration was not saved: %1").arg(store->errorString()));
}

void Options::reloadColorset() {
    QColorsetManager *sets = QColorsetManager::instance();
    if (!sets) return;
    const QString name = tarkoModel()->settings[QStringLiteral("colorset")].toString();
    sets->load(name.isEmpty() ? presetColorset : name, true);
    ui->colors->viewport()->update();
}

// --- language and preset ------------------------------------------------------

void Options::on_langName_currentIndexChanged(int index) {
    // Refills and an index of -1 are ignored, and the labels then keep the last language shown.
    // The index is checked against the manager too, as the pointer from languageAt is used without
    // a null test.
    QLanguageManager *languages = QLanguageManager::instance();
    if (!ready || !languages || index < 0 || index >= ui->langName->count() || index >= languages->count())
        return;
    const QLanguageInfo *info = languages->languageAt(index);
    ui->langAuthor->setText(tr("Author:") + QLatin1Char(' ') + info->author);
    ui->langContact->setText(tr("Contact:") + QLatin1Char(' ') + info->contact);
}

void Options::on_preset_currentIndexChanged(const QString &name) {
    if (!ready) return;
    // Set before anything can fail: it records that the handler ran, not that a file was read.
    presetRead = true;
    const QString path = appFolder + QStringLiteral("/presets/") + name + QStringLiteral(".xml");
    QFile file;
    // An early return here or below leaves the three preset names and the combos as they were.
    if (!QFileInfo::exists(path) || !openKitReadFile(file, path)) return;
    QDomDocument doc(QStringLiteral("ZWQPresetML"));
    if (!loadXmlDocument(doc, &file)) return;
    file.close();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("preset")) return;
    // A missing attribute reads as "Classic"; one that is present but empty stays empty. A file
    // that names just the iconset "Round" gives "Round", "Classic" and "Classic".
    auto named = [&root](const char *attribute) {
        const QString key = QLatin1String(attribute);
        return root.hasAttribute(key) ? root.attribute(key) : QStringLiteral("Classic");
    };
    presetIconset = named("iconset");
    presetStylesheet = named("stylesheet");
    presetColorset = named("colorset");
    ui->iconset->setCurrentIndex(itemOf(ui->iconset, presetIconset));
    ui->stylesheet->setCurrentIndex(itemOf(ui->stylesheet, presetStylesheet));
    // ready is on here, so a change of index also loads the set's colours.
    ui->colorset->setCurrentIndex(itemOf(ui->colorset, presetColorset));
}

// --- colours ------------------------------------------------------------------

void Options::on_colorset_currentIndexChanged(const QString &name) {
    // Off during refills and in selectCustomColorset, where a load would replace the colours being
    // edited.
    if (!ready) return;
    // The first item is the custom set under its translated name; its file is
    // always "Custom.xml".
    const QString file = ui->colorset->currentIndex() == 0 ? QStringLiteral("Custom") : name;
    if (QColorsetManager *sets = QColorsetManager::instance()) sets->load(file, false);
    ui->colors->viewport()->update();
}

void Options::on_colors_clicked(const QModelIndex &index) {
    QColorsetManager *sets = QColorsetManager::instance();
    if (!index.isValid() || !sets) return;
    // Showing a role's flags is no edit of the role.
    const QColorsetColor role = sets->colors.value(QColorsetManager::roleKey(index.row()));
    {
        // Without the blockers setChecked would send toggled, and setRoleFlag would write the flag
        // and switch the choice to the custom set. They end with this scope, so the user's own
        // clicks get through.
        const QSignalBlocker boldBlocker(ui->bold);
        const QSignalBlocker italicBlocker(ui->italic);
        ui->bold->setChecked(role.bold);
        ui->italic->setChecked(role.italic);
    }
    // Row 9 is the last with flags; from row 10 on both boxes are disabled.
    ui->bold->setEnabled(index.row() < textRoleCount);
    ui->italic->setEnabled(ui->bold->isEnabled());
}

void Options::on_bold_toggled(bool on) {
    setRoleFlag(true, on);
}

void Options::on_italic_toggled(bool on) {
    setRoleFlag(false, on);
}

// Writes into the manager's own map, then marks the custom set as chosen so that Apply saves it.
void Options::setRoleFlag(bool bold, bool on) {
    QColorsetManager *sets = QColorsetManager::instance();
    const QModelIndex index = ui->colors->currentIndex();
    if (!index.isValid() || !sets) return;
    QColorsetColor &role = sets->colors[QColorsetManager::roleKey(index.row())];
    (bold ? role.bold : role.italic) = on;
    selectCustomColorset();
}

void Options::selectCustomColorset() {
    // The edited colours stay in the manager: the custom set is shown as the
    // choice without being loaded.
    ready = false;
    // With item 0 shown, storeSettings meets the custom name and writes the file on Apply. Until
    // then the edits exist in the manager alone.
    ui->colorset->setCurrentIndex(0);
    ready = true;
}

void Options::on_setColor_clicked() {
    QColorsetManager *sets = QColorsetManager::instance();
    const QModelIndex index = ui->colors->currentIndex();
    if (!index.isValid() || !sets) return;
    const QString key = QColorsetManager::roleKey(index.row());
    // value() adds nothing to the map, so a cancelled choice, which comes back as an invalid
    // colour, leaves the manager untouched.
    const QColor chosen = askColor(this, sets->colors.value(key).color);
    if (!chosen.isValid()) return;
    sets->colors[key].color = chosen;
    selectCustomColorset();
    // The colour went straight into the map, past the model's signals, so the view is told to
    // repaint.
    ui->colors->viewport()->update();
}

void Options::on_colorSave_clicked() {
    QColorsetManager *sets = QColorsetManager::instance();
    if (!sets) return;
    const QString path = askSaveFileName(this, tr("Save colorset"), sets->folder(),
                                         QStringLiteral("Pelmora 3 Colorset (*.xml)"));
    if (path.isEmpty()) return;
    if (!sets->save(path, true)) {
        promptCritical(tr("Save colorset"), tr("The colorset was not saved: %1").arg(sets->errorString()));
        return;
    }
    // The list is read again, as a save can change the sets on offer. The refill lands on item 0
    // with ready off; ready is on again before the last line, so moving to another item loads that
    // set.
    ready = false;
    ui->colorset->clear();
    for (int i = 0; i < sets->count(); ++i)
        ui->colorset->addItem(sets->name(i));
    ready = true;
    ui->colorset->setCurrentIndex(itemOf(ui->colorset, sets->current()));
}

// --- engines ------------------------------------------------------------------

int Options::selectedEngine() const {
    // Gives the row of the first selected index, or -1 without a model or a selection, so callers
    // must check the sign.
    const QItemSelectionModel *selection = ui->tarkoList->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Options::on_tarkoAdd_clicked() {
    if (!entryDialog()) return;
    QTarkoEntry entry;
    if (entryDialog()(this, entry, true)) tarkoModel()->addEntry(entry);
}

void Options::on_tarkoEdit_clicked() {
    const int row = selectedEngine();
    if (row < 0 || !entryDialog()) return;
    // A copy is edited and goes back into the same row only when the dialog confirms.
    QTarkoEntry entry = tarkoModel()->entry(row);
    if (entryDialog()(this, entry, false)) tarkoModel()->setEntry(row, entry);
}

void Options::on_tarkoDel_clicked() {
    const QItemSelectionModel *selection = ui->tarkoList->selectionModel();
    if (!selection) return;
    // Row numbers are copied out first, because removing a row makes model indexes stale. With
    // rows 1 and 3 selected the order is 3, 1; starting with 1 would turn the old row 3 into row
    // 2.
    QList<int> rows;
    for (const QModelIndex &index : selection->selectedIndexes())
        rows.append(index.row());
    // From the last row up, so the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        tarkoModel()->removeEntry(row);
}

void Options::on_tarkoUp_clicked() {
    const int row = selectedEngine();
    // The test turns away both no selection (-1) and the first row.
    if (row > 0) tarkoModel()->moveEntry(row, row - 1);
}

void Options::on_tarkoDown_clicked() {
    const int row = selectedEngine();
    // Moves the entry below up past the selected one. With row 1 of 3 entries selected the call is
    // moveEntry(2, 1); row 2 is the last and fails the test 2 < 2.
    if (row >= 0 && row < tarkoModel()->rowCount() - 1) tarkoModel()->moveEntry(row + 1, row);
}

void Options::on_tarkoClear_clicked() {
    // No question is asked, and Close does not bring the list back.
    tarkoModel()->clearEntries();
}

// --- image page -----------------------------------------------------------------

namespace {

// The translation context is named by hand because this is no member of the dialog class;
// "Options" is the context its tr() uses. An empty path leaves the field as it was, and a new one
// reaches the store on Apply.
void pickPicture(QWidget *parent, const QString &caption, QLineEdit *edit) {
    const QString path =
        askOpenFileName(parent, caption, QString(),
                        QCoreApplication::translate("Options", "Portable Network Graphic (*.png)"));
    if (!path.isEmpty()) edit->setText(path);
}

} // namespace

// The button numbers do not follow the rows: 5, 6 and 8 serve the sprite, animation and extra
// crosshairs, 7 the background image.
void Options::on_pushButton_5_clicked() {
    pickPicture(this, tr("Sprite crosshair"), ui->crossSpr);
}

void Options::on_pushButton_6_clicked() {
    pickPicture(this, tr("Animation crosshair"), ui->crossAir);
}

void Options::on_pushButton_8_clicked() {
    pickPicture(this, tr("Extra crosshair"), ui->crossEx);
}

void Options::on_pushButton_7_clicked() {
    pickPicture(this, tr("Background image"), ui->bkFile);
}

void Options::on_bkDef2_toggled(bool on) {
    // toggled also comes from the button being switched off, which must not write its offsets over
    // those of the new choice. bkCustom and bkNone have no such slot and keep the offsets shown.
    if (!on) return;
    ui->bkX->setValue(-213);
    ui->bkY->setValue(-208);
}

void Options::on_bkDef4_toggled(bool on) {
    if (!on) return;
    // Twice the 240p offsets: 2 x -213 = -426 and 2 x -208 = -416.
    ui->bkX->setValue(-426);
    ui->bkY->setValue(-416);
}

void Options::on_bkDef7_toggled(bool on) {
    if (!on) return;
    // Y is three times the 240p value, as 720 / 240 = 3 and 3 x -208 = -624.
    ui->bkX->setValue(-640);
    ui->bkY->setValue(-624);
}

void Options::on_bkDef1_toggled(bool on) {
    if (!on) return;
    // 1.5 times the 720p offsets: 1.5 x -640 = -960 and 1.5 x -624 = -936.
    ui->bkX->setValue(-960);
    ui->bkY->setValue(-936);
}

#include "moc_options.cpp"
