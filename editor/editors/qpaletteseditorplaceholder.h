// PLACEHOLDER of the palettes editor (extra editor 1) until that editor is
// built: it only keeps what the sprites editor asks of it. Selecting a palette
// makes it the archive's current palette and shows the canvas through it; the
// current palette is the archive's; refreshing has nothing to show. Its panel
// page holds no palette list.
#ifndef PM3_EDITORS_QPALETTESEDITORPLACEHOLDER_H
#define PM3_EDITORS_QPALETTESEDITORPLACEHOLDER_H

#include "editor/frame/qinterfaceeditor.h"

class QProject;
class QSpritePalette;

class QPalettesEditorPlaceholder : public QInterfaceExtraEditor {
  public:
    int type() override { return 1; }
    const char *name() override { return "palettes"; }
    bool isModified() override { return false; }
    void applyConfig() override {}
    void setProject(QProject *p) override { project = p; }
    unsigned textId() override { return 116; }
    void retranslate(QTranslationUnit *unit) override { Q_UNUSED(unit); }

    // Palette `position` of the archive becomes current and the canvas shows it.
    void selectPalette(int position);
    // The archive's current palette, null when it has none.
    QSpritePalette *currentPalette() const;
    void refresh() {}

  private:
    QProject *project = nullptr;
};

#endif
