// The (group, number) pair that names a sprite, palette or sound.
#ifndef PM3_MODEL_QSUBITEM_H
#define PM3_MODEL_QSUBITEM_H

#include <QtGlobal>

struct QSubItem {
    quint32 group = 0;
    quint32 number = 0;
    QSubItem() = default;
    QSubItem(quint32 g, quint32 n) : group(g), number(n) {}
    bool operator==(const QSubItem &o) const { return group == o.group && number == o.number; }
    bool operator!=(const QSubItem &o) const { return !(*this == o); }
};

#endif
