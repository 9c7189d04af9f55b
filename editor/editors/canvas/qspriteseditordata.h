// The onion-skin state kept with a sprite archive (user-data slot 1), so that
// each open archive keeps its own when the user switches between projects. The
// sprites editor writes it; the animations editor reads it.
#ifndef PM3_EDITORS_CANVAS_QSPRITESEDITORDATA_H
#define PM3_EDITORS_CANVAS_QSPRITESEDITORDATA_H

#include <QObject>

class QSprites;

class QSpritesEditorData : public QObjectUserData {
  public:
    enum { Slot = 1 };

    bool onionEnabled = false;
    quint32 onionPosition = 0; // archive position of the onion sprite

    // The archive's record; with `create`, a fresh one is attached when it has none.
    static QSpritesEditorData *of(QSprites *sprites, bool create);
};

#endif
