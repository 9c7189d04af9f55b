// Colour sets: the value of one entry (a colour set maps role names to entries).
#ifndef PM3_SETTINGS_QCOLORSET_H
#define PM3_SETTINGS_QCOLORSET_H

#include <QColor>

struct QColorsetColor {
    QColor color;
    bool bold = false;
    bool italic = false;
};

#endif
