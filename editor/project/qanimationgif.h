// Animation GIF export: one animation of a project as an animated GIF, every
// frame its sprite, flipped as the frame says, placed so that the animation's
// origin stays at one point of a canvas large enough for all frames.
#ifndef PM3_PROJECT_QANIMATIONGIF_H
#define PM3_PROJECT_QANIMATIONGIF_H

#include <QPoint>
#include <QString>

class QProject;

// Writes the animation at `position` of the project's animation list to
// `path`; true when the file was written, else false with the file and the
// reason in *why. Frames whose sprite is missing are left out; true-colour
// sprites are reduced to 255 colours and transparency.
bool saveAnimationGif(const QString &path, QProject *project, int position, QString *why = nullptr);

// A point of a width x height image after the flip (bit 1 horizontal, bit 0 vertical).
QPoint mirrorPoint(int x, int y, int width, int height, int flip);

#endif
