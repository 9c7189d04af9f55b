// Group navigation over an archive's ordered items (sprites, palettes, sounds):
// runs of consecutive items with the same group, found through itemGroup().
// The list need not be sorted.
#ifndef PM3_MODEL_QGROUPWALK_H
#define PM3_MODEL_QGROUPWALK_H

#include <QList>

// The first position after `pos` whose group differs from the group at `pos`;
// 0 when the list ends first or `pos` lies beyond it. A negative `pos` gives
// the first position (0).
template <class T> int nextGroupOf(const QList<T *> &list, int pos) {
    if (pos >= list.size()) return 0;
    if (pos < 0) pos = -1;
    const quint32 g = pos >= 0 ? list.at(pos)->itemGroup() : 0;
    for (int i = pos + 1; i < list.size(); ++i)
        if (pos < 0 || list.at(i)->itemGroup() != g) return i;
    return 0;
}

// The first position of the run of items before the run that holds `pos`; 0
// when there is none, when that run starts the list, or when `pos` lies
// outside the list.
template <class T> int prevGroupOf(const QList<T *> &list, int pos) {
    if (pos <= 1 || pos >= list.size()) return 0;
    const quint32 g = list.at(pos)->itemGroup();
    int i = pos - 1;
    while (i >= 0 && list.at(i)->itemGroup() == g)
        --i;
    if (i < 0) return 0;
    const quint32 other = list.at(i)->itemGroup();
    while (i > 0 && list.at(i - 1)->itemGroup() == other)
        --i;
    return i;
}

#endif
