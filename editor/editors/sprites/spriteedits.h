// The sprites editor's edit commands as they work on the archive: adding image
// files with the conflict questions, the axis presets and cropping; setting an
// image into a sprite with the palette check; replacing group and index
// numbers; the axis that aligns a sprite with the canvas guides. The editor
// window asks the questions and shows the dialogs; these functions take the
// answers through the callbacks they are given, so that they run the same in
// the window and in a test.
#ifndef PM3_EDITORS_SPRITES_SPRITEEDITS_H
#define PM3_EDITORS_SPRITES_SPRITEEDITS_H

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qsprites.h"

namespace spriteedits {

// Group and index numbers are kept in 16 bits by every archive version.
constexpr quint32 maxNumber = 65535;

// The answers to "the index is already in use" while adding sprites.
enum class ConflictAnswer { Yes, YesToAll, No, NoToAll, Discard, Closed };
using ConflictAsker = std::function<ConflictAnswer(quint32 group, quint32 index)>;

// The axis of an added sprite from the dialog's preset (0 none, 1 to 9 the
// nine buttons in reading order), the dialog's axis and the image size.
QPoint presetAxis(int preset, const QPoint &axis, int width, int height);

// Told how many of the files are done (0 before the first, the count after
// the last); false stops the adding before the next file.
using AddProgress = std::function<bool(int done, int count)>;

// Adds the image files after position `current` (at 0 into an empty archive)
// as one undo macro and returns the new current index (the last added sprite,
// or the old current one when none was added). `options` null: the dialog is
// hidden, the sprites get group 0 and the indexes 0, 1, 2 ... in file order.
// The files added when `progress` stops the adding stay added.
int addSprites(QSprites *sprites, int current, const QStringList &files, const AddSprOptions *options,
               const ConflictAsker &ask, const AddProgress &progress = nullptr);

// The palette handling chosen for a new image (the palette dialog's answer).
struct PaletteChoice {
    bool accepted = false;
    QSubItem palette;
    QSpritePaletteMode mode = QSpritePaletteMode::OwnPalette;
    bool reversed = false;
};
using PaletteAsker = std::function<PaletteChoice(const QSubItem &current)>;

// True when `image` has a 256-entry colour table equal to the palette, entry
// for entry (red, green, blue and alpha); a table of another size, or none,
// is different.
bool sameColorTable(const QImage &image, const QSpritePalette *palette);

// Sets `image` into the sprite at `current`; asks for the palette handling
// through `ask` unless the image already has the sprite's colours. Returns
// false when there is no sprite at `current`.
bool changeSprite(QSprites *sprites, int current, const QImage &image, const PaletteAsker &ask);

// Replaces the sprite's numbers by the replacement text ("g", ",n", "g,n"):
// nothing happens when the text is not of that form or names a number above
// 65535. Returns true when the sprite was changed.
bool replaceNumbers(QSprite *sprite, const QString &replacement);

// True when the sprite's "group,index" key matches the find text (a fixed
// string unless `regExp`, case-sensitive).
bool keyMatches(const QSprite *sprite, const QString &find, bool regExp);

// The alignment commands: which corner or centre of the image is put on the
// canvas guides.
enum class Align {
    TopLeft,
    TopRight,
    BotLeft,
    BotRight,
    TopCenter,
    BotCenter,
    CenterCenter,
    CenterLeft,
    CenterRight
};
QPoint alignedAxis(Align align, const QPoint &guides, int width, int height);

} // namespace spriteedits

#endif
