// The graphic workspace: the page that holds the one sprite canvas the
// sprites, animations and sounds editors draw into, inside its render host.
// This holds what those editors need of it: the canvas in its host, handed
// the current project's sprite archive and animations, and the extra
// crosshair's dialog. The View menu toggles, the zoom commands and the
// version question of the status bar come with the rest of the workspace.
#ifndef PM3_EDITORS_QANIMSPRITEWORKSPACE_H
#define PM3_EDITORS_QANIMSPRITEWORKSPACE_H

#include <QPointer>

#include "editor/editors/qgraphicworkspace.h"

class QAnimSpriteWorkspace : public QGraphicWorkspace {
    Q_OBJECT
  public:
    // `parent`: the widget the page is made in (the main window's central widget).
    explicit QAnimSpriteWorkspace(QWidget *parent);
    ~QAnimSpriteWorkspace() override;

    int type() override { return 1; }
    const char *name() override { return "animsprites"; }
    QWidget *widget() override { return page; }
    void applyConfig() override {}
    void setProject(QProject *project) override;
    void retranslate(QTranslationUnit *unit) override { Q_UNUSED(unit); }

    QSprRender *renderer() override { return render; }
    ExAxisDlg *extraCrossDialog() override { return crossDialog; }

  private:
    QSprRender *render;
    QPointer<QWidget> page;
    QPointer<ExAxisDlg> crossDialog;
};

#endif
