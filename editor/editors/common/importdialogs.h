// The two "Import from another project" dialogs of the sprites and the
// animations editors. Both are the sounds editor's dialog (TabImport) with
// group and index spin boxes limited to 65535 and a part of their own: the
// palette choice of imported sprites (sprimport), and whether the sprites the
// imported frames show come along (animimport).
#ifndef PM3_EDITORS_COMMON_IMPORTDIALOGS_H
#define PM3_EDITORS_COMMON_IMPORTDIALOGS_H

#include "editor/editors/common/tabimport.h"

class QComboBox;

struct SprImportResult : TabImportResult {
    // 1 the image's own palette when not already there, 2 force the chosen
    // palette (adapt the image), 3 exchange with the chosen palette: the
    // values of QSpritePaletteMode.
    int paletteMode = 1;
    qint32 paletteGroup = 0, paletteIndex = 0;
};

class sprimport : public TabImport {
    Q_OBJECT
  public:
    // Lists the interface's open projects other than `destination`.
    sprimport(QWidget *parent, QProject *destination);
    SprImportResult options() const;

    QGroupBox *groupBox_3;
    QComboBox *pal;
    QLabel *label_4, *label_5;
    QSpinBox *pGrp, *pIdx;
};

struct AnimImportOptions {
    QProject *sourceProject = nullptr;
    bool byRange = false;
    bool onlyIndexes = false;
    bool renumber = false;
    bool addValue = false;
    int rangeFrom = 0, rangeTo = 0; // action numbers, inclusive, the smaller first
    int indexFrom = 0, indexTo = 0; // frame positions from 0, inclusive, the smaller first
    int numberValue = 0;
    bool importSprites = false;
};

class animimport : public TabImport {
    Q_OBJECT
  public:
    animimport(QWidget *parent, QProject *destination);
    AnimImportOptions options() const;

    QCheckBox *sprs;
};

#endif
