#include "editor/editors/canvas/qspriteseditordata.h"

#include "editor/model/qsprites.h"

QSpritesEditorData *QSpritesEditorData::of(QSprites *sprites, bool create) {
    if (!sprites) return nullptr;
    // Qt keeps the user-data slots for compatibility; the record is owned by
    // the archive object and goes with it.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    auto *data = static_cast<QSpritesEditorData *>(sprites->userData(Slot));
    if (!data && create) {
        data = new QSpritesEditorData;
        sprites->setUserData(Slot, data);
    }
    QT_WARNING_POP
    return data;
}
