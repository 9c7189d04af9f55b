// The sprites editor's edit commands on the archive (see spriteedits.h).
#include "editor/editors/sprites/spriteedits.h"

#include <QRegExp>
#include <QRegularExpression>

#include "editor/model/pcximage.h"

namespace spriteedits {

// Presets 2 and 3 keep the dialog's y, 4 and 7 keep its x, and 0, 1 or a number outside 1 to 9
// return the dialog's axis untouched. Halves are cut to whole pixels, so preset 5 on a 41 by 30
// image gives (20, 15).
QPoint presetAxis(int preset, const QPoint &axis, int width, int height) {
    const int w = width, h = height;
    switch (preset) {
    case 2:
        return QPoint(w / 2, axis.y());
    case 3:
        return QPoint(w, axis.y());
    case 4:
        return QPoint(axis.x(), h / 2);
    case 5:
        return QPoint(w / 2, h / 2);
    case 6:
        return QPoint(w, h / 2);
    case 7:
        return QPoint(axis.x(), h);
    case 8:
        return QPoint(w / 2, h);
    case 9:
        return QPoint(w, h);
    default:
        return axis;
    }
}

// The next index after `index` by `step`, or -1 when it would leave 16 bits.
static qint64 stepped(qint64 index, int step) {
    // With a step of 10, 65530 leads to 65540 and so to -1, while 65534 with a step of 1 gives
    // 65535, which still counts.
    const qint64 next = index + step;
    return next > qint64(maxNumber) ? -1 : next;
}

// Each file goes in at p, which moves on only after an insertion. That makes p - 1 the last sprite
// added, or `current` when a filled archive received none.
int addSprites(QSprites *sprites, int current, const QStringList &files, const AddSprOptions *options,
               const ConflictAsker &ask, const AddProgress &progress) {
    int p = sprites->count() == 0 ? 0 : current + 1;
    const int count = int(files.size());
    auto goOn = [&](int done) { return !progress || progress(done, count); };
    // The loops are left by break or continue and not by return, so the change opened here reaches
    // endChange() even when `progress` stops the adding.
    sprites->beginChange();
    if (!options) {
        for (int k = 0; k < files.size(); ++k) {
            if (!goOn(k)) break;
            QSprite *s = sprites->insert(uint(p));
            s->setImage(loadImage(files.at(k)), QSpriteShareMode::Share, false,
                        QSpritePaletteMode::OwnPalette, QSubItem(1, 1));
            s->setItemIndex(quint32(qMin<int>(k, int(maxNumber))));
            ++p;
        }
    } else {
        const quint32 group = quint32(qBound(0, options->group, int(maxNumber)));
        qint64 index = qBound(0, options->firstIndex, int(maxNumber));
        const int step = options->stepOfOne ? 1 : 10;
        bool remembered = false;
        ConflictAnswer rememberedAnswer = ConflictAnswer::No;
        for (int k = 0; k < count; ++k) {
            if (!goOn(k)) break;
            const QString &file = files.at(k);
            // The lookup also meets sprites added earlier in this run, because each one gets its
            // numbers before the next file is looked at.
            if (sprites->find(0, group, quint32(index)) >= 0) {
                ConflictAnswer answer = rememberedAnswer;
                if (!remembered) {
                    // Without a callback the answer is Closed, which like No passes both tests
                    // below: the sprite is added under numbers already in use.
                    answer = ask ? ask(group, quint32(index)) : ConflictAnswer::Closed;
                    if (answer == ConflictAnswer::YesToAll || answer == ConflictAnswer::NoToAll) {
                        remembered = true;
                        rememberedAnswer = answer;
                    }
                }
                // A discarded file uses up neither the position nor the index, so the next file is
                // tried with the same numbers.
                if (answer == ConflictAnswer::Discard) continue;
                if (answer == ConflictAnswer::Yes || answer == ConflictAnswer::YesToAll) {
                    // the next free index; a step past 65535 would be truncated by the
                    // writer onto another sprite's numbers, so the numbers stay as they are
                    qint64 free = index;
                    // The search starts one step beyond the used index: with 10 and 20 taken and a
                    // step of 10 it ends at 30.
                    do {
                        free = stepped(free, step);
                    } while (free >= 0 && sprites->find(0, group, quint32(free)) >= 0);
                    if (free >= 0) index = free;
                }
            }
            QSprite *s = sprites->insert(uint(p));
            // The dialog's values are forced into range first, as a negative palette number would
            // otherwise turn into a huge unsigned one.
            s->setImage(
                loadImage(file), QSpriteShareMode::Share, options->reversed,
                QSpritePaletteMode(qBound(1, options->paletteMode, 3)),
                QSubItem(quint32(qMax(0, options->paletteGroup)), quint32(qMax(0, options->paletteIndex))));
            // Mode 1 crops before the size is read, mode 2 only after the axis is set. If a 100 by
            // 80 image crops to 60 by 40, preset 5 hands setInfo() the axis (30, 20) in mode 1 and
            // (50, 40) in mode 2.
            if (options->cropMode == 1) s->crop();
            const QImageInfo info = s->imageProperties();
            const QPoint axis = presetAxis(options->axisPreset, QPoint(options->axisX, options->axisY),
                                           info.width, info.height);
            s->setInfo(QSubItem(group, quint32(index)), axis, s->palette(), 0);
            if (options->cropMode == 2) s->crop();
            // When no further number fits, the index stays as it is, and the next file then runs
            // into the conflict check above.
            const qint64 next = stepped(index, step);
            if (next >= 0) index = next;
            ++p;
        }
    }
    sprites->endChange();
    if (progress) progress(count, count);
    return p - 1;
}

bool sameColorTable(const QImage &image, const QSpritePalette *palette) {
    const QRGBPal *pal = palette ? palette->rgbPalette() : nullptr;
    const QVector<QRgb> table = image.colorTable();
    // The size must be tested before the loop, which reads entries 0 to 255 of the table.
    if (!pal || table.size() != 256) return false;
    for (int i = 0; i < 256; ++i) {
        const QRGBAColor &c = (*pal)[i];
        if (qRed(table[i]) != c.red || qGreen(table[i]) != c.green || qBlue(table[i]) != c.blue ||
            qAlpha(table[i]) != c.alpha)
            return false;
    }
    return true;
}

bool changeSprite(QSprites *sprites, int current, const QImage &image, const PaletteAsker &ask) {
    if (current < 0 || current >= sprites->count()) return false;
    QSprite *s = sprites->at(uint(current));
    QSpritePalette *pal = s->palette();
    // With equal colours the palette needs no decision, so the image is set without calling `ask`.
    if (pal && sameColorTable(image, pal)) {
        s->setImage(image, QSpriteShareMode::AskToShare, false, QSpritePaletteMode::Ignore, QSubItem());
        return true;
    }
    const QSubItem own = pal ? QSubItem(pal->itemGroup(), pal->itemIndex()) : QSubItem(0, 0);
    PaletteChoice choice = ask ? ask(own) : PaletteChoice();
    // Declining the palette question does not stop the change: the image is still set, with its
    // own palette under the sprite's present palette numbers, or 0,0 when it had none.
    if (!choice.accepted) {
        choice.palette = own;
        choice.mode = QSpritePaletteMode::OwnPalette;
        choice.reversed = false;
    }
    s->setImage(image, QSpriteShareMode::AskToShare, choice.reversed, choice.mode, choice.palette);
    return true;
}

bool replaceNumbers(QSprite *sprite, const QString &replacement) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})?(?:,\\s*(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = pattern.match(replacement);
    if (!m.hasMatch() || !sprite) return false;
    // Both numbers are collected and checked before setSubItem() is called, so "5,70000" leaves
    // the group unchanged too.
    quint32 group = sprite->itemGroup(), index = sprite->itemIndex();
    if (!m.captured(1).isEmpty()) {
        const uint g = m.captured(1).toUInt();
        if (g > maxNumber) return false; // five digits can name more than 16 bits hold
        group = g;
    }
    if (!m.captured(2).isEmpty()) {
        const uint n = m.captured(2).toUInt();
        if (n > maxNumber) return false;
        index = n;
    }
    // Naming the numbers the sprite already has returns false, so true stands for a real change.
    if (group == sprite->itemGroup() && index == sprite->itemIndex()) return false;
    sprite->setSubItem(QSubItem(group, index));
    return true;
}

bool keyMatches(const QSprite *sprite, const QString &find, bool regExp) {
    const QString key = QStringLiteral("%1,%2").arg(sprite->itemGroup()).arg(sprite->itemIndex());
    QRegExp rx(find, Qt::CaseSensitive, regExp ? QRegExp::RegExp : QRegExp::FixedString);
    // The match may begin anywhere in the key: a search for "1,2" also finds "11,20". Only a
    // regular expression can tie it to the start or end.
    return rx.indexIn(key) >= 0;
}

// The axis is the chosen image point minus the guides, so that point minus the axis gives the
// guides back. BotRight on a 40 by 60 image with guides (10, -5) returns (30, 65).
QPoint alignedAxis(Align align, const QPoint &guides, int width, int height) {
    const int gx = guides.x(), gy = guides.y(), w = width, h = height;
    switch (align) {
    case Align::TopLeft:
        return QPoint(-gx, -gy);
    case Align::TopRight:
        return QPoint(w - gx, -gy);
    case Align::BotLeft:
        return QPoint(-gx, h - gy);
    case Align::BotRight:
        return QPoint(w - gx, h - gy);
    case Align::TopCenter:
        return QPoint(w / 2 - gx, -gy);
    case Align::BotCenter:
        return QPoint(w / 2 - gx, h - gy);
    case Align::CenterCenter:
        return QPoint(w / 2 - gx, h / 2 - gy);
    case Align::CenterLeft:
        return QPoint(-gx, h / 2 - gy);
    case Align::CenterRight:
        return QPoint(w - gx, h / 2 - gy);
    }
    return QPoint();
}

} // namespace spriteedits
