/*
 * Lays out the image dialogs by hand and turns what their controls hold into plain result values.
 * result() reads the controls at the moment it is called, so it serves the check on OK as well as
 * the caller afterwards. The two dialogs that take a size override accept(), which puts the size
 * to the canvas's own limit before the dialog may close. Combo boxes are read by position, so the
 * order in which their items are added is part of what a result means.
 */
#include "editor/editors/image/imgdialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/image/qimagecanvas.h"
#include "editor/settings/shellhelpers.h"

namespace {

// The range has to be set before the value: a new QSpinBox stops at 99, so a width of 640 set
// first would be cut to 99. A value outside 1 to 65535 is clamped, so 0 shows as 1.
QSpinBox *sizeBox(QWidget *parent, const char *name, int value) {
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 65535);
    box->setValue(value);
    return box;
}

// QDialog::accept is virtual, so OK reaches the override in a dialog that has one, and its size
// check runs before anything closes.
QDialogButtonBox *okCancel(QDialog *dialog) {
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Refuses a size the editor cannot hold, with the box that says why.
bool checkSize(const QString &title, const QSize &size, QImage::Format format) {
    // An empty string from sizeRefusal means the size fits; otherwise it is the reason, which ends
    // the warning. Each format other than Indexed8 is judged as RGBA.
    const QString why = QImageCanvas::sizeRefusal(
        size, format == QImage::Format_Indexed8 ? QImageCanvas::Indexed : QImageCanvas::RGBA);
    if (why.isEmpty()) return true;
    promptWarning(title, QObject::tr("An image of %1 x %2 pixels is too large: %3.")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(why));
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

ImgInfoDlg::ImgInfoDlg(QWidget *parent, int formatIndex, const QSize &size) : QDialog(parent) {
    setObjectName(QStringLiteral("ImgInfoDlg"));
    setWindowTitle(tr("Properties"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(label(this, "label", tr("Format:")), 0, 0, 1, 2);
    fmt = new QComboBox(this);
    fmt->setObjectName(QStringLiteral("fmt"));
    fmt->addItem(tr("RGBA (indexed color)"));
    fmt->addItem(tr("RGBA"));
    grid->addWidget(fmt, 1, 0, 1, 2);
    grid->addWidget(label(this, "label_2", tr("Width:")), 2, 0);
    grid->addWidget(label(this, "label_3", tr("Height:")), 2, 1);
    wid = sizeBox(this, "wid", size.width());
    hei = sizeBox(this, "hei", size.height());
    grid->addWidget(wid, 3, 0);
    grid->addWidget(hei, 3, 1);
    buttons = okCancel(this);
    grid->addWidget(buttons, 4, 0, 1, 2);
    // A formatIndex other than 0 selects RGBA, the same split that result() makes when it reads
    // the combo back.
    fmt->setCurrentIndex(formatIndex == 0 ? 0 : 1);
}

ImgInfoDlg::Result ImgInfoDlg::result() const {
    Result r;
    r.format = fmt->currentIndex() != 0 ? QImage::Format_ARGB32 : QImage::Format_Indexed8;
    r.width = wid->value();
    r.height = hei->value();
    return r;
}

// Returning without calling QDialog::accept() keeps the dialog open with the values as typed, so
// the user can correct the size or cancel.
void ImgInfoDlg::accept() {
    const Result r = result();
    if (!checkSize(windowTitle(), QSize(r.width, r.height), QImage::Format(r.format))) return;
    QDialog::accept();
}

// ---------------------------------------------------------------------------

ImgResizeDlg::ImgResizeDlg(QWidget *parent, const QSize &size, QImage::Format format)
    : QDialog(parent), pictureFormat(format) {
    setObjectName(QStringLiteral("ImgResizeDlg"));
    setWindowTitle(tr("Resize"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(label(this, "label", tr("Width:")), 0, 0);
    grid->addWidget(label(this, "label_3", tr("Height:")), 0, 1);
    iW = sizeBox(this, "iW", size.width());
    iH = sizeBox(this, "iH", size.height());
    grid->addWidget(iW, 1, 0);
    grid->addWidget(iH, 1, 1);
    grid->addWidget(label(this, "label_2", tr("Filter:")), 2, 0, 1, 2);
    filter = new QComboBox(this);
    filter->setObjectName(QStringLiteral("filter"));
    // The item's position is handed out as the filter number, 0 for the first to 5 for the last,
    // so a new item in the middle would renumber those after it.
    filter->addItems({tr("Nearest Neighbor"), tr("Bilinear"), tr("EPX + Nearest Neighbor"),
                      tr("EPX + Bilinear"), tr("HQ + Nearest Neighbor"), tr("HQ + Bilinear")});
    grid->addWidget(filter, 3, 0, 1, 2);
    buttons = okCancel(this);
    grid->addWidget(buttons, 4, 0, 1, 2);
}

ImgResizeDlg::Result ImgResizeDlg::result() const {
    return Result{.size = QSize(iW->value(), iH->value()), .filter = filter->currentIndex()};
}

// This dialog does not show a format, so the size is checked against the one given to the
// constructor.
void ImgResizeDlg::accept() {
    if (!checkSize(windowTitle(), result().size, pictureFormat)) return;
    QDialog::accept();
}

// ---------------------------------------------------------------------------

RotImgDlg::RotImgDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RotImgDlg"));
    setWindowTitle(tr("Rotate"));
    auto *box = new QVBoxLayout(this);
    box->setObjectName(QStringLiteral("verticalLayout"));
    box->addWidget(label(this, "label", tr("Angle:")));
    angle = new QDoubleSpinBox(this);
    angle->setObjectName(QStringLiteral("angle"));
    // Needed for negative angles and for those above 99.99, the default limits of a QDoubleSpinBox
    // being 0 and 99.99.
    angle->setRange(-360.0, 360.0);
    box->addWidget(angle);
    box->addWidget(label(this, "label_2", tr("Filter:")));
    filter = new QComboBox(this);
    filter->setObjectName(QStringLiteral("filter"));
    filter->addItems({tr("Nearest Neighbor"), tr("Bilinear"), tr("EPX"), tr("HQ")});
    box->addWidget(filter);
    buttons = okCancel(this);
    box->addWidget(buttons);
}

RotImgDlg::Result RotImgDlg::result() const {
    // Turns positions 0, 1, 2, 3 into modes 0, 1, 2, 4: HQ at position 3 gives 1 << 3 = 8, halved
    // to 4, while position 0 gives 1 >> 1 = 0.
    return Result{.angle = float(angle->value()), .filter = (1 << filter->currentIndex()) >> 1};
}

#include "moc_imgdialogs.cpp"
