/*
 * Previews a palette effect on a sprite and collects its parameters. Parameters enter through the
 * spin boxes and the check box: their change signals run slots that fill values, so Default and a
 * template click only set the widgets and values follows. Each timer tick computes a palette from
 * sourcePal, values and tick and hands it to the image widget, whose pixels stay as they are.
 * Choosing a sprite, a template or Default sets tick back to 0. The constructor must build the
 * form before it creates the view, and connect the slots before it sets the defaults.
 */
#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/palettes/qimagewidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "editor/model/qsprites.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

namespace {

// The names of the template files delivered with the editor, for translation.
[[maybe_unused]] const char *const deliveredTemplates[][2] = {
    QT_TRANSLATE_NOOP3("QPalFXModel", "Blue - Violet - Crimson Burn", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Shock (bluish)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Shock (Black & White)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Dust - Gray Burn", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Evil (purple)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Evil (red)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Fire", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Ice", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Red - Blood Burn", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Poison (purple)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Poison (green)", "PalFX"),
    QT_TRANSLATE_NOOP3("QPalFXModel", "Yellow - Orange Burn", "PalFX"),
};

int clamp255(int v) {
    return std::min(255, std::max(0, v));
}

QSpinBox *rangeSpinBox(QWidget *parent, const char *name, int min, int max) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // setRange also pulls the initial 0 into the range, so a box with minimum 1 starts at 1.
    s->setRange(min, max);
    return s;
}

QLabel *labelOf(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// Each entry goes through saturation, inversion, addition with the sine, multiplication and
// clamping, in that order. With color 128, addR 20, mulR 512 and no sine, the entry 200, 100, 0
// has gray 100; its red becomes 100 + 100 * 128 / 256 = 150, then (150 + 20) * 2 = 340, clamped to
// 255.
void palFXApply(const QRGBPal &source, const PalFXParams &p, int time, QRGBPal *out) {
    // period must not be 0; the spin box has minimum 1. One full wave takes period ticks: with
    // period 60, s is 1 at tick 15 and -1 at tick 45. With period 1 each tick falls on a whole
    // wave, so s stays practically 0.
    const double s = std::sin(double(time) * 2.0 * M_PI / double(p.period));
    const int add[3] = {p.addR, p.addG, p.addB};
    const int mul[3] = {p.mulR, p.mulG, p.mulB};
    const int amp[3] = {p.sinR, p.sinG, p.sinB};
    for (int k = 0; k < 256; ++k) {
        const QRGBAColor &c = source[k];
        const int in[3] = {c.red, c.green, c.blue};
        const int gray = (in[0] + in[1] + in[2]) / 3;
        int result[3];
        for (int ch = 0; ch < 3; ++ch) {
            // color blends from the gray mean at 0 to the unchanged channel at 256. Inside that
            // range the result already lies within 0 to 255, so the clamp matters only beyond it.
            int c1 = clamp255(gray + (in[ch] - gray) * p.color / 256);
            if (p.invert) c1 = 255 - c1;
            // The sine is added before the multiplication, so mul scales its amplitude too. The
            // value may leave 0 to 255 here; the clamp comes after the cast has dropped the
            // fraction.
            const double c2 = (s * amp[ch] + (c1 + add[ch])) * mul[ch] * (1.0 / 256.0);
            result[ch] = clamp255(int(c2));
        }
        (*out)[k] = QRGBAColor(quint8(result[0]), quint8(result[1]), quint8(result[2]), c.alpha);
    }
}

// ---------------------------------------------------------------------------

QPalFXModel::QPalFXModel(QObject *parent, const QString &folder) : QAbstractListModel(parent) {
    // The folder is read once, here, so the rows stay fixed for the life of the model. Symbolic
    // links are left out, hidden files are not.
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &f : files)
        if (f.isFile() && !f.isSymLink()) names << f.completeBaseName();
}

int QPalFXModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : names.size();
}

QVariant QPalFXModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= names.size() || role != Qt::DisplayRole) return QVariant();
    const QByteArray name = names.at(index.row()).toUtf8();
    // The context and the "PalFX" disambiguation must match those of deliveredTemplates for a
    // translation to be found; a file name without one is shown as it is.
    return QCoreApplication::translate("QPalFXModel", name.constData(), "PalFX");
}

// ---------------------------------------------------------------------------

PalFXDlg::PalFXDlg(QWidget *parent, QSprites *sprites, const QString &templates)
    : QDialog(parent), sprites(sprites), folder(templates) {
    timer.setSingleShot(false);
    // Opaque black stands in until a sprite image supplies a colour table.
    for (int i = 0; i < 256; ++i)
        sourcePal[i] = QRGBAColor(0, 0, 0, 255);
    buildForm();

    // The constructor parameter hides the member of the same name, hence this-> for the list view.
    model = new QPalFXModel(this->templates, folder);
    this->templates->setModel(model);
    view = new QImageWidget(box);
    box->setWidget(view);

    connect(this->templates, &QListView::doubleClicked, this, &PalFXDlg::templClick);
    connect(def, &QPushButton::clicked, this, &PalFXDlg::defClicked);
    connect(sel, &QScrollBar::valueChanged, this, &PalFXDlg::selChanged);
    connect(&timer, &QTimer::timeout, this, &PalFXDlg::timerOut);
    // These connections must exist before defClicked runs, since its setValue calls reach values
    // only through them.
    const std::pair<QSpinBox *, void (PalFXDlg::*)(int)> spins[] = {
        {addR, &PalFXDlg::aRChanged},  {addG, &PalFXDlg::aGChanged}, {addB, &PalFXDlg::aBChanged},
        {mulR, &PalFXDlg::mRChanged},  {mulG, &PalFXDlg::mGChanged}, {mulB, &PalFXDlg::mBChanged},
        {sinR, &PalFXDlg::sRChanged},  {sinG, &PalFXDlg::sGChanged}, {sinB, &PalFXDlg::sBChanged},
        {period, &PalFXDlg::pChanged}, {color, &PalFXDlg::cChanged}};
    for (const auto &s : spins)
        connect(s.first, qOverload<int>(&QSpinBox::valueChanged), this, s.second);
    connect(invert, &QCheckBox::toggled, this, &PalFXDlg::iChanged);
    // 16 ms gives about 62 ticks a second; it is set before defClicked starts the timer.
    timer.setInterval(16);
    // A spin box signals only a real change. period already stands at 1, so setting it to 1
    // reports nothing, and values has to hold the defaults beforehand.
    values = PalFXParams();

    const int count = sprites ? sprites->count() : 0;
    sel->setMaximum(std::max(0, count - 1));
    defClicked();
    if (sprites) sel->setValue(std::max(0, sprites->currentIndex()));
    // setValue emits nothing when the position is already 0, so the first sprite would not be
    // loaded without this call. At another position the sprite is loaded twice.
    selChanged(sel->value());
}

void PalFXDlg::buildForm() {
    setObjectName(QStringLiteral("PalFXDlg"));
    setWindowTitle(tr("PalFX editor"));
    resize(620, 420);
    auto *grid3 = new QGridLayout(this);
    grid3->setObjectName(QStringLiteral("gridLayout_3"));
    grid3->setColumnStretch(1, 10);

    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_4"));
    sel = new QScrollBar(Qt::Horizontal, this);
    sel->setObjectName(QStringLiteral("sel"));
    left->addWidget(sel);
    label = labelOf(this, "label", QStringLiteral("0 / 0"));
    label->setAlignment(Qt::AlignCenter);
    left->addWidget(label);

    auto *channels = new QGridLayout;
    channels->setObjectName(QStringLiteral("gridLayout"));
    channels->addWidget(labelOf(this, "label_2", tr("Add")), 0, 0);
    channels->addWidget(labelOf(this, "label_3", tr("Mul")), 1, 0);
    channels->addWidget(labelOf(this, "label_4", tr("Sin")), 2, 0);
    // One coloured column of the form, for one colour channel. spins holds the object names and
    // targets the addresses of the members to fill, both in the row order Add, Mul, Sin.
    struct Panel {
        const char *name;
        QColor colour;
        const char *spins[3];
        QSpinBox **targets[3];
    };
    const Panel panels[] = {
        {.name = "widget_2",
         .colour = QColor(255, 0, 0),
         .spins = {"addR", "mulR", "sinR"},
         .targets = {&addR, &mulR, &sinR}},
        {.name = "widget_3",
         .colour = QColor(0, 255, 0),
         .spins = {"addG", "mulG", "sinG"},
         .targets = {&addG, &mulG, &sinG}},
        {.name = "widget_4",
         .colour = QColor(0, 0, 255),
         .spins = {"addB", "mulB", "sinB"},
         .targets = {&addB, &mulB, &sinB}},
    };
    int column = 1;
    for (const Panel &p : panels) {
        auto *w = new QWidget(this);
        w->setObjectName(QLatin1String(p.name));
        // Without this a child widget does not paint its Window colour, and the channel colour
        // would not show.
        w->setAutoFillBackground(true);
        QPalette colours = w->palette();
        colours.setColor(QPalette::Window, p.colour);
        w->setPalette(colours);
        auto *inner = new QVBoxLayout(w);
        inner->setContentsMargins(3, 3, 3, 3);
        // Ranges by row, in the same order as spins and targets: Add, Mul, Sin.
        const int ranges[3][2] = {{-256, 256}, {-512, 512}, {-256, 256}};
        for (int i = 0; i < 3; ++i) {
            *p.targets[i] = rangeSpinBox(w, p.spins[i], ranges[i][0], ranges[i][1]);
            inner->addWidget(*p.targets[i]);
        }
        // Spanning three rows sets the column's boxes beside the Add, Mul and Sin labels.
        channels->addWidget(w, 0, column++, 3, 1);
    }
    left->addLayout(channels);

    auto *more = new QGridLayout;
    more->setObjectName(QStringLiteral("gridLayout_2"));
    more->addWidget(labelOf(this, "label_5", tr("Period:")), 0, 0);
    period = rangeSpinBox(this, "period", 1, 65535);
    more->addWidget(period, 1, 0);
    more->addWidget(labelOf(this, "label_6", tr("Color:")), 0, 1);
    color = rangeSpinBox(this, "color", 0, 256);
    more->addWidget(color, 1, 1);
    invert = new QCheckBox(tr("Invert colors"), this);
    invert->setObjectName(QStringLiteral("invert"));
    more->addWidget(invert, 2, 0);
    def = new QPushButton(tr("Default"), this);
    def->setObjectName(QStringLiteral("def"));
    more->addWidget(def, 3, 0);
    left->addLayout(more);
    left->addWidget(labelOf(this, "label_7", tr("Templates:")));
    templates = new QListView(this);
    templates->setObjectName(QStringLiteral("templates"));
    templates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(templates);
    grid3->addLayout(left, 0, 0, 2, 1);

    box = new QScrollArea(this);
    box->setObjectName(QStringLiteral("box"));
    // The view sets its own size from image and zoom, so the scroll area must not stretch it.
    box->setWidgetResizable(false);
    grid3->addWidget(box, 0, 1, 1, 2);
    horizontalSlider = new QSlider(Qt::Horizontal, this);
    horizontalSlider->setObjectName(QStringLiteral("horizontalSlider"));
    horizontalSlider->setRange(0, 9);
    // Position 2 is zoom 1, the view's own starting zoom. It is set before the slots are
    // connected, because the zoom slot uses view, which is still null here.
    horizontalSlider->setValue(2);
    grid3->addWidget(horizontalSlider, 1, 1);
    pushButton_2 = new QPushButton(tr("Insert in the editor"), this);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    // Keeps Enter from pressing this button, which would close the dialog as accepted.
    pushButton_2->setAutoDefault(false);
    grid3->addWidget(pushButton_2, 1, 2);
    // Connects the on_horizontalSlider_valueChanged and on_pushButton_2_clicked slots by object
    // name, so it must follow the creation and naming of those widgets; renaming either one breaks
    // its connection.
    QMetaObject::connectSlotsByName(this);
}

// Loads the sprite at the position and restarts the animation. The image shows its own colours
// until the first tick. Without an image sourcePal keeps its old colours, which the view ignores
// while it has nothing to show.
void PalFXDlg::selChanged(int position) {
    if (position < 0) return;
    timer.stop();
    tick = 0;
    const QSprite *s = sprites ? sprites->at(uint(position)) : nullptr;
    // an empty archive has nothing to preview: the parameters stay editable
    const QImage image = s ? s->image(QSpriteImagePalette::Remapped) : QImage();
    view->setImage(image);
    // The table is cut to the 256 entries that palFXApply walks through.
    if (!image.isNull()) colorTableToPal(image.colorTable().mid(0, 256), &sourcePal);
    if (s)
        label->setText(QStringLiteral("%1 / %2").arg(sel->value() + 1).arg(sel->maximum() + 1));
    else
        label->setText(QStringLiteral("0 / 0"));
    timer.start();
}

// Each frame is computed afresh from sourcePal, never from the previous frame, so the effect does
// not build up over time. tick goes up after use, so the first frame after a restart is tick 0,
// where the sine is 0.
void PalFXDlg::timerOut() {
    QRGBPal out;
    palFXApply(sourcePal, values, tick, &out);
    view->setPalette(&out);
    ++tick;
}

// Sets the widgets to the same neutral values as a default PalFXParams; the two must agree, or
// hasChanges would report an effect right after opening.
void PalFXDlg::defClicked() {
    timer.stop();
    tick = 0;
    for (QSpinBox *s : {addR, addG, addB, sinR, sinG, sinB})
        s->setValue(0);
    for (QSpinBox *s : {mulR, mulG, mulB})
        s->setValue(256);
    period->setValue(1);
    color->setValue(256);
    invert->setChecked(false);
    timer.start();
}

// Loads the parameters of the clicked template through the widgets. A file that cannot be read or
// whose root is not palfx changes nothing. Parameters whose element is absent keep their current
// values, and the animation restarts in each case.
void PalFXDlg::templClick(const QModelIndex &index) {
    timer.stop();
    tick = 0;
    if (!index.isValid()) {
        timer.start();
        return;
    }
    QFile file;
    QDomDocument doc(QStringLiteral("ZWQPalFXML"));
    // The path uses the untranslated name of the row, not the text shown in the list.
    if (openKitReadFile(file,
                        folder + QLatin1Char('/') + model->name(index.row()) + QStringLiteral(".xml")) &&
        loadXmlDocument(doc, &file) && doc.documentElement().tagName() == QLatin1String("palfx")) {
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            // The fallback serves only a missing attribute; text that is not a number gives 0. The
            // spin box then limits the result: a red of 300 in add becomes 256, and a period of 0
            // becomes 1.
            auto number = [&e](const char *name, const char *fallback) {
                return e.attribute(QLatin1String(name), QLatin1String(fallback)).toInt();
            };
            const QString tag = e.tagName();
            if (tag == QLatin1String("add")) {
                addR->setValue(number("red", "0"));
                addG->setValue(number("green", "0"));
                addB->setValue(number("blue", "0"));
            } else if (tag == QLatin1String("mul")) {
                mulR->setValue(number("red", "256"));
                mulG->setValue(number("green", "256"));
                mulB->setValue(number("blue", "256"));
            } else if (tag == QLatin1String("sin")) {
                sinR->setValue(number("red", "0"));
                sinG->setValue(number("green", "0"));
                sinB->setValue(number("blue", "0"));
                period->setValue(number("period", "1"));
            } else if (tag == QLatin1String("color")) {
                color->setValue(number("value", "256"));
            } else if (tag == QLatin1String("invert")) {
                // An invert element without a value switches inversion on; an empty value, "0" or
                // "false" switches it off.
                invert->setChecked(
                    QVariant(e.attribute(QStringLiteral("value"), QStringLiteral("true"))).toBool());
            }
        }
    }
    timer.start();
}

// Positions 0 and 1 shrink to a quarter and a half; from 2 on the zoom is the position less one,
// so 2 gives 1 and 9 gives 8.
void PalFXDlg::on_horizontalSlider_valueChanged(int value) {
    view->setZoom(value == 0 ? 0.25f : value == 1 ? 0.5f : float(value - 1));
}

void PalFXDlg::on_pushButton_2_clicked() {
    accept();
}

// Compares field by field, so a new field of PalFXParams needs its own term here. An effect set
// back to neutral by hand counts as unchanged.
bool PalFXDlg::hasChanges() const {
    const PalFXParams neutral;
    const PalFXParams &v = values;
    return v.addR != neutral.addR || v.addG != neutral.addG || v.addB != neutral.addB ||
           v.mulR != neutral.mulR || v.mulG != neutral.mulG || v.mulB != neutral.mulB ||
           v.sinR != neutral.sinR || v.sinG != neutral.sinG || v.sinB != neutral.sinB ||
           v.period != neutral.period || v.color != neutral.color || v.invert != neutral.invert;
}

void PalFXDlg::reject() {
    // Save inserts the effect and closes the editor as its OK button does
    if (hasChanges() &&
        !promptSaveChanges(
            tr("Close"),
            tr("The effect has not been inserted in the editor. Insert it before the PalFX editor closes?"),
            [this] {
                // QDialog::reject() below runs when the prompt returns true; after accept() it
                // would replace the Accepted result with Rejected, hence the false.
                accept();
                return false;
            }))
        return;
    QDialog::reject();
}

#include "moc_palfxdlg.cpp"
