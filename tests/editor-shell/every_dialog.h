// Every dialog and window of the editor, made over the main window on the
// project a test shows: the list the screen tests walk (each fits the
// screen, each opens over the window).
#ifndef PM3_TESTS_EDITOR_SHELL_EVERY_DIALOG_H
#define PM3_TESTS_EDITOR_SHELL_EVERY_DIALOG_H

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/editors/common/tabimport.h"
#include "editor/editors/image/imgdialogs.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/sprites/palettedialogs.h"
#include "editor/editors/sprites/spralign.h"
#include "editor/editors/sprites/sprsheetdlg.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/editors/tools/aboutdlg.h"
#include "editor/editors/tools/calculator.h"
#include "editor/editors/tools/exphtmldlg.h"
#include "editor/editors/tools/finddlgmlt.h"
#include "editor/editors/tools/offsetdlg.h"
#include "editor/editors/tools/thrwdlg.h"
#include "editor/frame/backupsdlg.h"
#include "editor/frame/encdlg.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/scripting/projdlg.h"
#include "editor/scripting/scripted.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/options.h"
#include "editor/shell/startup/clipdlg.h"
#include "editor/shell/tarkodlg.h"
#include "editor/widgets/snipdlg.h"

// Pairs a label with a factory for each editor window, so a caller can walk one table instead of
// naming every class. Building the table constructs no window: everyDialog first gathers the
// pointers the factories share, then returns rows whose lambdas hold copies of what they need. A
// window comes into being only when its row's make is called, with the main window handed to its
// constructor. The rows keep no record of what they made, and they share the one project, its
// sprites and the path table, so what one window changes there the next one sees.
struct NamedWindow {
    // Points at a string literal in every row, so it stays valid after everyDialog returns and
    // when rows are copied. A row whose label came from a temporary string would be left with a
    // dangling pointer.
    const char *name;
    // Each call runs new again: calling the "image size" row twice gives two separate dialogs,
    // both started at 40 by 30. The lambdas return their own dialog types, and the pointer
    // converts to QWidget here, so a new row's class must derive publicly from QWidget.
    std::function<QWidget *()> make;
};

// `paths` and the window and project outlive the list's windows; `programFolder`
// is the program's folder (the options dialog reads it).
inline std::vector<NamedWindow> everyDialog(QWidget *window, QProject *project, QMap<QString, QString> &paths,
                                            const QString &programFolder) {
    // Read once, while the list is built, so project must not be null even if no factory is ever
    // called. The rows that use sprites keep this same pointer, whereas project->animations() and
    // tarkoModel() are evaluated inside their lambdas, at the moment the window is made.
    QSprites *sprites = project->sprites();
    // The lambdas capture by value, and capturing a reference that way copies the object it refers
    // to. Naming paths in a lambda would therefore give it a private, read-only copy of the map;
    // capturing this pointer keeps the palette editor on the caller's own map. The options row
    // relies on the same rule the other way round: it holds its own copy of programFolder, so the
    // caller's string need not outlive the list.
    QMap<QString, QString> *pathTable = &paths;
    return {
        {"state controller template", [=] { return new SCtrlEdit(window, QString()); }},
        {"state variables", [=] { return new VarDlg(window); }},
        {"PalFX editor", [=] { return new PalFXDlg(window, sprites, QStringLiteral(TK_BIN_DIR "/palFX")); }},
        {"advanced palette editor", [=] { return new PalEditor(window, pathTable, sprites); }},
        {"image information", [=] { return new ImgInfoDlg(window, 0, QSize(40, 30)); }},
        {"image size", [=] { return new ImgResizeDlg(window, QSize(40, 30)); }},
        {"image rotation", [=] { return new RotImgDlg(window); }},
        {"image editor", [=] { return new ImgEdit(window); }},
        {"group and index", [=] { return new GrpIdxDlg(window); }},
        {"add palettes", [=] { return new AddPal(window, true, true); }},
        {"issues", [=] { return new ErrorDlg(window); }},
        {"import from a project", [=] { return new TabImport(window, project, QStringLiteral("Group")); }},
        {"export", [=] { return new ExpDlg(window); }},
        {"save item", [=] { return new SaveItem(window, 0); }},
        {"rename group", [=] { return new RenGrp(window, 0); }},
        {"add some", [=] { return new AddSom(window, true); }},
        {"archive version", [=] { return new SaveSpr(window, QSprites::Version_201); }},
        {"add sprites", [=] { return new AddSpr(window, QSubItem(1, 1), QPoint()); }},
        {"delete group", [=] { return new DelGrp(window, 0); }},
        {"palette", [=] { return new PalDlg(window, 0, 0); }},
        {"sharing", [=] { return new ShareDlg(window, sprites, {}); }},
        {"order", [=] { return new OrderDlg(window, sprites, {}); }},
        {"extra cross", [=] { return new ExAxisDlg(window); }},
        {"go to", [=] { return new GtoToDlg(window, 0); }},
        {"offset viewer", [=] { return new OffsetDlg(window, project); }},
        {"find in several lines", [=] { return new FindDlgMlt(window); }},
        {"about", [=] { return new AboutDlg(window); }},
        {"calculator", [=] { return new Calculator(window); }},
        {"throw creator", [=] { return new ThrwDlg(window, project); }},
        {"HTML export", [=] { return new ExpHtmlDlg(window, project); }},
        {"add animation", [=] { return new AddAnim(window); }},
        {"animation text", [=] { return new AnimEditTxt(window); }},
        {"animation alignment", [=] { return new AnimAlign(window, project->animations()); }},
        {"remap", [=] { return new RemapDlg(window); }},
        {"apply palette", [=] { return new AppPalDlg(window, sprites); }},
        {"sprite sheet", [=] { return new SprSheetDlg(window); }},
        {"sprite alignment", [=] { return new SprAlign(window, sprites); }},
        {"code page", [=] { return new EncDlg(window, 0); }},
        {"backups", [=] { return new BakDlg(window, QString()); }},
        {"project templates", [=] { return new ProjDlg(window); }},
        {"script editor", [=] { return new ScriptEd(window); }},
        {"clipboard container", [=] { return new ClipDlg(window); }},
        {"engine entry", [=] { return new TarkoDlg(window); }},
        {"engine choice", [=] { return new TarkoRunDlg(window, tarkoModel()); }},
        {"options", [=] { return new Options(programFolder, window); }},
        {"snippet", [=] { return new SnipDlg(window, QString()); }},
        {"snippet field", [=] { return new SnipFieldDlg(window); }},
    };
}

#endif
