// A pool of reusable objects of one class: every object it ever made and the free ones. take()
// hands out a free object (the last one put back) as it was left, or a new one; put() gives an
// object back; purge() deletes the free objects and keeps the others in the order they were made.
#ifndef PM3_MODEL_QOBJECTPOOL_H
#define PM3_MODEL_QOBJECTPOOL_H

#include <QList>
#include <QSet>

template <class T> struct QObjectPool {
    QList<T *> all;
    QList<T *> free;

    T *take() {
        if (!free.isEmpty()) return free.takeLast();
        T *object = new T;
        all.append(object);
        return object;
    }
    void put(T *object) { free.append(object); }
    // In one pass over the objects.
    void purge() {
        if (free.isEmpty()) return;
        const QSet<T *> gone(free.begin(), free.end());
        QList<T *> kept;
        kept.reserve(all.size() - gone.size());
        for (T *object : qAsConst(all))
            if (!gone.contains(object)) kept.append(object);
        all.swap(kept);
        qDeleteAll(gone);
        free.clear();
    }
    // Deletes every object (when nothing uses them any more).
    void deleteAll() {
        qDeleteAll(all);
        all.clear();
        free.clear();
    }
};

#endif
