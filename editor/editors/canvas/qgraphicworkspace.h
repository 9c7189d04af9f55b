// The graphic workspace as the sprites, animations and sounds editors see it:
// the one sprite canvas they share and the extra crosshair's position dialog.
// The workspace owns both; the editors drive the canvas directly.
#ifndef PM3_EDITORS_CANVAS_QGRAPHICWORKSPACE_H
#define PM3_EDITORS_CANVAS_QGRAPHICWORKSPACE_H

#include "editor/frame/qinterfaceeditor.h"

class ExAxisDlg;
class QSprRender;

class QGraphicWorkspace : public QInterfaceWorkspace {
    Q_OBJECT
  public:
    virtual QSprRender *renderer() = 0;
    virtual ExAxisDlg *extraCrossDialog() = 0;
};

#endif
