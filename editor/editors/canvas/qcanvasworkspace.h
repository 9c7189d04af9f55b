// What the graphic workspace offers the editors that share it: its one sprite
// canvas. The workspace that the program registers as type 1 implements it
// beside QInterfaceWorkspace; an editor reaches the canvas by casting the
// interface's workspace to this.
#ifndef PM3_EDITORS_CANVAS_QCANVASWORKSPACE_H
#define PM3_EDITORS_CANVAS_QCANVASWORKSPACE_H

class QSprRender;

class QCanvasWorkspace {
  public:
    virtual ~QCanvasWorkspace() = default;
    // The sprite canvas; never owned by an editor.
    virtual QSprRender *canvas() = 0;
};

#endif
