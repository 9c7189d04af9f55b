// Sprite archive: image replacement under the sharing and palette rules,
// cropping, channel splitting, pasting, clearing, the save checks, and the
// palette operations (colours, additions, insertions, removals, merging).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QClipboard>

#include <cstring>

#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/qimageutils.h"
#include "editor/model/qsprites.h"
#include "editor/settings/shellhelpers.h"

// --- images -------------------------------------------------------------------------

void QSprite::setImage(const QImage &source, QSpriteShareMode share, bool reverseIndices,
                       QSpritePaletteMode paletteMode, const QSubItem &paletteKey) {
    // Steps run in a fixed order: refuse an oversized picture, open the undo macro, bring the
    // picture to a storable format, settle the palette, then store the result. Storing overwrites
    // the record in place, links to another sprite's equal record, or makes a record of this
    // sprite's own.
    QSprites *o = owner;
    const int pos = index();
    if (source.width() > 65535 || source.height() > 65535) {
        // a sprite keeps its size in 16 bits, as every archive version does: a larger
        // picture would lose its size, so it is refused
        promptWarning(QSprites::tr("Warning!"),
                      QSprites::tr("The image to be set to the %1 is %2 x %3 pixels.\nA "
                                   "sprite can be at most 65535 x 65535 pixels; it stays as it was.")
                          .arg(QSprites::spriteName(group, number, pos))
                          .arg(source.width())
                          .arg(source.height()));
        return;
    }
    // Read once, so that the macro opened below and the one closed in finish() agree even if the
    // flag changes in between.
    const bool recording = o->recordUndo;
    // This is a notice and converts nothing. The picture stays true colour in the archive until
    // validateForSave() reduces it to 256 colours. AdaptImage is left out because it asks for
    // conversion to a palette further down.
    if (recording && !source.isNull() && source.format() != QImage::Format_Indexed8 &&
        paletteMode != QSpritePaletteMode::AdaptImage && !Sff_HoldsTrueColour(o->version_))
        promptWarning(
            QSprites::tr("Warning!"),
            QSprites::tr(
                "The image to be set to the %1 isn't color indexed.\nFor the current SFF "
                "version, the image will be converted to indexed with an optimized palette when you save "
                "the file.")
                .arg(QSprites::spriteName(group, number, pos)));
    SpriteChangeImage *step = nullptr;
    if (recording) {
        o->undoStack_.beginMacro(QStringLiteral("setImage"));
        // Built before anything changes, because it has to hold the old image. The pointer is kept
        // after recording, since whether the record is overwritten in place is known only further
        // down.
        step = new SpriteChangeImage(o, uint(pos), image(0));
        o->record(step);
    }
    // Each exit from here on has to pass through this. A macro left open would collect later,
    // unrelated undo steps into this one.
    auto finish = [&]() {
        if (recording) o->undoStack_.endMacro();
        o->notify();
    };
    if (source.isNull() && record) {
        shareRecord(nullptr);
        finish();
        return;
    }
    QImage copy = source;
    // Records receive three formats from here: Indexed8, RGB32 and ARGB32. Anything else becomes
    // RGB32.
    if (!copy.isNull() && copy.format() != QImage::Format_Indexed8 && copy.format() != QImage::Format_RGB32 &&
        copy.format() != QImage::Format_ARGB32)
        copy = copy.convertToFormat(QImage::Format_RGB32);
    // Mirrors the indices and the colour table together, so the picture looks the same with its
    // numbering reversed. A pixel with index 3 becomes 252, and entry 252 takes the colour that
    // entry 3 had.
    if (reverseIndices && copy.format() == QImage::Format_Indexed8) {
        QVector<QRgb> table = copy.colorTable();
        if (table.size() < 256)
            table.resize(256); // padded with transparent black so that every index has a mirror
        // scanLine() detaches the copy from the source's pixel data, so the caller's image is not
        // altered.
        for (int y = 0; y < copy.height(); ++y) {
            uchar *line = copy.scanLine(y);
            for (int x = 0; x < copy.width(); ++x)
                line[x] = uchar(255 - line[x]);
        }
        for (int i = 0; i < 128; ++i)
            std::swap(table[i], table[255 - i]);
        copy.setColorTable(table);
    }
    // With recording off, paletteMode and paletteKey have no effect and palette_ stays as it is.
    // Callers that switch recording off, such as splitRGB(), assign the palette themselves.
    if (recording) {
        QSpritePalette *chosen = palette_;
        if (paletteMode == QSpritePaletteMode::AdaptImage || paletteMode == QSpritePaletteMode::SwapPalette) {
            int k = o->findPalette(0, paletteKey.group, paletteKey.number);
            if (k >= 0) {
                QSpritePalette *p = o->paletteAt(uint(k));
                // AdaptImage remaps the pixels to the colours of the palette found. SwapPalette
                // keeps the pixel indices and changes just the link, so the same indices may show
                // other colours.
                if (paletteMode == QSpritePaletteMode::AdaptImage && p->block && !copy.isNull())
                    copy = convertToIndexed(copy, &p->block->pal);
                chosen = p;
            }
        }
        // An indexed picture brings its own colours when the sprite has no palette to use or when
        // OwnPalette asks for it. Because reuse is on, a palette with equal colours that is
        // already listed is returned instead of a second one being added.
        if (copy.format() == QImage::Format_Indexed8 &&
            (!chosen || paletteMode == QSpritePaletteMode::OwnPalette)) {
            QRGBPal pal;
            colorTableToPal(copy.colorTable(), &pal);
            pal[0].alpha = 0;
            chosen = o->addRGBPalette(&pal, true, 0, -1);
        }
        if (chosen != palette_) {
            // recorded so that undoing the image change also gives the old palette back
            o->record(new SpriteChangeInfo(o, uint(pos), QSpriteInfo::of(this)));
            palette_ = chosen;
        }
    }
    // Overwrites the record itself, so the sprites sharing it all show the new picture. No search
    // for an equal picture is made, and the sharing stays as it was.
    if (share == QSpriteShareMode::ReplaceShared && record) {
        record->setImage(copy);
        if (step) step->inPlace = true;
        finish();
        return;
    }
    // the picture's bytes and their CRC, made once for the search and the store
    const QByteArray data = copy.isNull() ? QByteArray() : imageBytes(copy);
    // Empty data gets a CRC of 0 and skips the search below, so an empty picture is not matched
    // with another.
    const quint64 crc = data.isEmpty() ? 0 : QStreamCache::crc64(data);
    if (share != QSpriteShareMode::NoShare && !data.isEmpty()) {
        QStreamCacheEntry *e = o->cache.find(data, crc, record ? record->entry : nullptr);
        if (e) {
            // The cache answers with an entry, but sharing needs a record, so the sprites are
            // searched for one that uses this entry. Width, height and format must agree as well,
            // because the record carries them along with the data.
            for (QSprite *other : qAsConst(o->sprites)) {
                if (other != this && other->record && other->record->entry == e &&
                    other->record->info.width == copy.width() &&
                    other->record->info.height == copy.height() &&
                    other->record->info.format == quint32(copy.format())) {
                    shareRecord(other->record);
                    finish();
                    return;
                }
            }
        }
    }
    // Collects the sprites that are to move to the new picture together with this one. It stays
    // empty under NoShare, and the former sharers then keep the old picture.
    QList<uint> followers;
    if (record && record->references >= 2 && share != QSpriteShareMode::Share) {
        if (share == QSpriteShareMode::AskToShare) {
            for (int i = 0; i < o->sprites.size(); ++i)
                if (i != pos && o->sprites.at(i)->record == record) followers.append(uint(i));
            // The list is filled with every other sharer before the signal is emitted. Whatever it
            // holds afterwards is what the last loop relinks to the new record.
            emit o->dataSharing(followers);
        }
        // Lets go of the shared record before storing. Otherwise the store below would overwrite
        // it in place and change the picture of sprites that were meant to keep it. With the link
        // gone, the branch that makes a new record is taken.
        shareRecord(nullptr);
    }
    if (copy.isNull()) {
        shareRecord(nullptr);
    } else if (!record) {
        record = o->newRecord(copy, data, crc);
    } else {
        record->setImage(copy, data, crc);
        if (step) step->inPlace = true;
    }
    for (uint f : qAsConst(followers)) {
        QSprite *other = o->at(f);
        if (!other || other == this) continue;
        // Each follower gets an image step of its own, built while it still shows the old picture.
        // Undoing the macro can then give every one of them its image back.
        if (recording) o->record(new SpriteChangeImage(o, f, other->image(0)));
        other->shareRecord(record);
    }
    finish();
}

// Trims the picture and shifts the axis to match, so the sprite is drawn in the same place. With 5
// columns cut at the left, an axisX of 20 becomes 15. When there is nothing to trim, it returns
// before opening a macro and leaves no empty undo step.
void QSprite::crop() {
    if (!record) return;
    QImage img = image(0);
    QPoint offset;
    if (!imageCropRect(img, offset)) return;
    QSprites *o = owner;
    const int pos = index();
    o->undoStack_.beginMacro(QStringLiteral("crop"));
    o->record(new SpriteChangeImage(o, uint(pos), image(0), true));
    // Recorded before the axis moves, since the step takes the values as they stand now.
    o->record(new SpriteChangeInfo(o, uint(pos), QSpriteInfo::of(this)));
    const bool was = o->recordUndo;
    o->recordUndo = false; // the step above already holds the old image
    // ReplaceShared trims the record for all its sharers at once. That is why the loop below must
    // shift the axis of each of them by the same offset.
    setImage(img, QSpriteShareMode::ReplaceShared, false, QSpritePaletteMode::Ignore, QSubItem());
    o->recordUndo = was;
    axisX -= offset.x();
    axisY -= offset.y();
    for (int i = 0; i < o->sprites.size(); ++i) {
        QSprite *other = o->sprites.at(i);
        if (other != this && other->record && other->record == record) {
            o->record(new SpriteChangeInfo(o, uint(i), QSpriteInfo::of(other)));
            other->axisX -= offset.x();
            other->axisY -= offset.y();
        }
    }
    o->undoStack_.endMacro();
    // Skipped when the caller has switched recordUndo off, as cropAll() does; it sends a closing
    // notification itself.
    if (o->recordUndo) o->notify();
}

// Crops every sprite, a whole group, or the numbers first to last of a group, both ends included.
// Everything lands in one undo macro.
void QSprites::cropAll(bool all, quint32 group, bool wholeGroup, int first, int last) {
    undoStack_.beginMacro(QStringLiteral("cropAll"));
    const uint total = uint(sprites.size());
    bool proceed = true;
    // The proceed flag is handed to the signal and tested by the loop, so a listener can stop the
    // run. Sprites cropped up to then stay cropped, and the macro is still closed.
    emit progress(0, total, proceed);
    QList<QSpriteImageRecord *> done;
    for (int i = 0; proceed && i < sprites.size(); ++i) {
        QSprite *s = sprites.at(i);
        bool selected = all || (s->group == group &&
                                (wholeGroup || (qint32(s->number) >= first && qint32(s->number) <= last)));
        // Remembers records rather than sprites. One crop() already trims the shared picture and
        // shifts the axes of all its sharers, so a second visit to the same record is not needed.
        if (selected && s->record && !done.contains(s->record)) {
            recordUndo = false;
            s->crop();
            recordUndo = true;
            done.append(s->record);
        }
        emit progress(uint(i + 1), total, proceed);
    }
    undoStack_.endMacro();
    notify();
}

// Replaces the sprite by three indexed ones, one for each colour channel. Red stays in this
// sprite; green and blue are inserted right after it with the next two numbers. A sprite at
// position 10 with number 3 is followed by number 4 at position 11 and number 5 at position 12.
void QSprite::splitRGB() {
    QSprites *o = owner;
    const int pos = index();
    const quint32 g = group, n = number;
    const qint32 ax = axisX, ay = axisY;
    const quint16 fl = flags_;
    // RGB888 lays out each pixel as three bytes in the order red, green, blue, which is what the x
    // * 3 + c below relies on.
    QImage rgb = image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return;
    o->undoStack_.beginMacro(QStringLiteral("splitRGB"));
    o->record(new SpriteChangeInfo(o, uint(pos), QSpriteInfo::of(this)));
    o->record(new SpriteChangeImage(o, uint(pos), image(0)));
    for (int c = 0; c < 3; ++c) {
        QImage channel(rgb.width(), rgb.height(), QImage::Format_Indexed8);
        for (int y = 0; y < rgb.height(); ++y) {
            const uchar *src = rgb.constScanLine(y);
            uchar *dst = channel.scanLine(y);
            for (int x = 0; x < rgb.width(); ++x)
                dst[x] = src[x * 3 + c];
        }
        QRGBPal ramp;
        // Entry i is the pure shade i of one channel, so the index stored for a pixel is also its
        // brightness. In the green ramp, index 200 shows as (0, 200, 0).
        for (int i = 0; i < 256; ++i)
            ramp[i] = QRGBAColor(c == 0 ? quint8(i) : 0, c == 1 ? quint8(i) : 0, c == 2 ? quint8(i) : 0, 255);
        if (c == 0) {
            setImage(channel, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore, QSubItem());
            setPalette(o->addRGBPalette(&ramp, true, g, -1));
            continue;
        }
        // The new sprite is put together with recording off, because the single SpriteInsert step
        // below describes it completely. Steps from setImage() would record the same work twice.
        o->recordUndo = false;
        QSprite *s = o->insert(uint(pos + c));
        s->group = g;
        s->number = n + quint32(c);
        s->axisX = ax;
        s->axisY = ay;
        s->flags_ = fl;
        // In a grey picture the three channels are equal, so Share can link this sprite to the
        // record that already holds the same pixels.
        s->setImage(channel, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore, QSubItem());
        o->recordUndo = true;
        // the palette is given before the insertion step is pushed, so that undoing
        // the insertion never meets a palette step of a sprite that is gone
        s->palette_ = o->addRGBPalette(&ramp, true, g, -1);
        auto *step = new SpriteInsert(o, uint(pos + c), QSpriteInfo::of(s), s->image(0));
        // Notes which sprite the new one shares its picture with, so that redoing the insertion
        // can restore the sharing.
        step->share = o->sharingSprite(s);
        o->record(step);
    }
    o->undoStack_.endMacro();
    o->notify();
}

// Returns false when there is no GUI application, which the clipboard needs, or when the clipboard
// holds no image.
bool QSprites::paste() {
    if (!QGuiApplication::instance()) return false;
    QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull()) return false;
    undoStack_.beginMacro(QStringLiteral("paste"));
    // Clamped to the list, so a current position of -1 inserts at 0. The pasted sprite takes the
    // current place and those from there on move up by one.
    int pos = std::min(std::max(current, 0), sprites.size());
    QSprite *s = insert(uint(pos));
    // The sprite's details travel as text entries of the image. An image from another program has
    // none of them, and toInt() on the missing text gives 0 for each.
    auto key = [&](const char *name) { return img.text(QLatin1String(name)).toInt(); };
    s->setInfo(QSubItem(quint32(key("group")), quint32(key("index"))), QPoint(key("xaxis"), key("yaxis")),
               nullptr, quint16(key("flags")));
    s->setImage(img, QSpriteShareMode::Share, false, QSpritePaletteMode::OwnPalette, QSubItem());
    ++current;
    undoStack_.endMacro();
    return true;
}

// The palettes go without undo steps, as clearPalettes() records none.
void QSprites::projectLoadStarts() {
    if (paletteCount() > 0) clearPalettes();
}

bool QSprites::takeColourPalette(const QRGBPal &palette, quint32 colour) {
    addDefinitionPalette(&palette, colour);
    return true;
}

// Returns -1 when there is no palette for this colour, 1 when the file was written and 0 when
// writing failed.
int QSprites::writeColourPalette(quint32 colour, const QString &path, QString *why) {
    const QSpritePalette *held = colorPalette(colour);
    if (!held) return -1;
    return held->toFile(path, why) ? 1 : 0;
}

// The cast is not checked at run time, so kept must be a QSprites. Equal contents are left alone,
// which avoids an undo macro and a notification for a backup that changes nothing.
void QSprites::takeBackup(QProjectFile *kept, const QString &backupFile) {
    auto *from = static_cast<QSprites *>(kept);
    if (!sameContents(from)) replaceContents(from);
}

// Empties the sprite list and leaves the palettes in place. It cannot be undone: the undo stack is
// cleared too, since its steps refer to sprites by position.
void QSprites::clear() {
    if (!sprites.isEmpty()) beginRemoveRows(QModelIndex(), 0, sprites.size() - 1);
    // Remembered because the list is already empty when the matching endRemoveRows() is due.
    const bool had = !sprites.isEmpty();
    fileName_.clear();
    QList<QSprite *> gone;
    gone.swap(sprites);
    // the cache lets go of every entry at once, so that the records dropped with
    // the sprites have nothing left to release one by one
    cache.clear();
    qDeleteAll(gone);
    if (had) endRemoveRows();
    undoStack_.clear();
    modified = false;
    archiveOwnColours_.clear();
    // Inside a larger change the signal and the check are left to the code that runs that change.
    if (!inChange) {
        emitChanged();
        check();
    }
}

// Counts distinct groups by their low 16 bits, so groups 1 and 65537 count as one.
quint32 QSprites::groupCount() const {
    QList<quint16> seen;
    for (const QSprite *s : sprites)
        if (!seen.contains(quint16(s->group))) seen.append(quint16(s->group));
    return quint32(seen.size());
}

bool QSprites::hasIndexedSprites() const {
    for (const QSprite *s : sprites)
        if (s->record && s->record->info.format == QImage::Format_Indexed8) return true;
    return false;
}

// Returns false at the first empty sprite or palette. After that it can modify the archive itself,
// since true colour pictures are converted in place for versions that cannot hold them. The
// messages count from 1, while the list sent with orderMustBeChanged counts from 0.
bool QSprites::validateForSave(bool strict) {
    for (int i = 0; i < sprites.size(); ++i)
        if (!sprites.at(i)->record) {
            promptCritical(
                QSprites::tr("Empty sprite!"),
                QSprites::tr(
                    "The sprite at index %1 is empty. You can't save a SFF file with an empty sprite.")
                    .arg(i + 1));
            return false;
        }
    for (int i = 0; i < palettes_.list.size(); ++i)
        if (!palettes_.list.at(i)->block) {
            promptCritical(
                QSprites::tr("Empty palette!"),
                QSprites::tr(
                    "The palette at index %1 is empty. You can't save a SFF file with an empty palette.")
                    .arg(i + 1));
            return false;
        }
    if (!Sff_HoldsTrueColour(version_)) {
        for (QSprite *s : qAsConst(sprites)) {
            if (s->record->info.format == QImage::Format_Indexed8)
                continue; // converted already, possibly through a sprite sharing the record
            QImage argb = s->image(0).convertToFormat(QImage::Format_ARGB32);
            if (argb.isNull()) continue;
            QOctreeQuantizer quantizer(256, 8);
            quantizer.addImage(argb);
            const QVector<QRgb> table = quantizer.palette();
            QImage indexed = argb.convertToFormat(QImage::Format_Indexed8, table);
            // ReplaceShared converts the record for all its sharers, so the sprites that share it
            // are skipped when the loop reaches them.
            s->setImage(indexed, QSpriteShareMode::ReplaceShared, false, QSpritePaletteMode::Ignore,
                        QSubItem());
        }
    }
    // Looks for sprites using a group 1 palette that do not directly follow another such sprite.
    // With palette groups 0, 1, 1, 0, 1 the positions 1 and 4 are listed. Sprites 0,0 and 9000,0
    // are not listed themselves. The signal does not stop the save: the result is still true.
    if (Sff_Body(version_) == 1 && strict) {
        QList<uint> list;
        for (int i = 0; i < sprites.size(); ++i) {
            const QSprite *s = sprites.at(i);
            bool special = (s->group == 0 && s->number == 0) || (s->group == 9000 && s->number == 0);
            if (!s->palette_ || s->palette_->group != 1 || special) continue;
            const QSprite *prev = i > 0 ? sprites.at(i - 1) : nullptr;
            if (i == 0 || (prev->palette_ && prev->palette_->group != 1)) list.append(uint(i));
        }
        if (!list.isEmpty()) emit orderMustBeChanged(list);
    }
    return true;
}

// --- palettes -------------------------------------------------------------------------

void QSpritePalette::setPal(const QRGBPal *given, QSpriteShareMode mode) {
    // Several palettes can point to one colour block. The new colours either link this palette to
    // an equal block, overwrite the present block for all its sharers, or go into a new block.
    QSprites *o = owner;
    // Colour 0 is the one the game leaves transparent, whatever alpha it was given.
    QRGBPal colours = *given;
    colours[0].alpha = 0;
    const QRGBPal *pal = &colours;
    // the step keeps the colours before the change, so that undo gives them back
    PaletteChangeColors *step = o->recordUndo ? new PaletteChangeColors(o, this) : nullptr;
    // The step is built before the change but recorded after it, because only then is it known
    // whether the block was overwritten in place.
    auto done = [&](bool inPlace) {
        if (step) {
            step->inPlace = inPlace;
            o->record(step);
        }
        o->modified = true;
        o->notify();
    };
    // memcmp compares the whole table, alpha included. This is why colour 0 had its alpha cleared
    // first: palettes differing in nothing else would not match.
    if (mode != QSpriteShareMode::NoShare) {
        for (QSpritePalette *other : qAsConst(o->palettes_.list))
            if (other != this && other->block && std::memcmp(&other->block->pal, pal, sizeof(QRGBPal)) == 0) {
                shareBlock(other->block);
                done(false);
                return;
            }
    }
    bool inPlace = block != nullptr;
    if (block && block->references >= 2) {
        // A block with other users is left under NoShare and overwritten for all under Share.
        // AskToShare lets the user decide, and Yes means the other palettes change too.
        bool detach = mode == QSpriteShareMode::NoShare;
        if (mode == QSpriteShareMode::AskToShare)
            detach =
                QUserPrompt::current()->ask(
                    QUserPrompt::Question, QCoreApplication::translate("QSprites", "Palette changes"),
                    QCoreApplication::translate(
                        "QSprites", "Do you want to use this colors in all other instances of this palette?"),
                    QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes) != QUserPrompt::Yes;
        if (detach) {
            shareBlock(nullptr);
            inPlace = false;
        }
    }
    // Reached without a block both for a palette that had no colours yet and for one just detached
    // from its sharers.
    if (!block) block = new QSpriteColorBlock;
    std::memcpy(&block->pal, pal, sizeof(QRGBPal));
    done(inPlace);
}

void QSpritePalette::setColors(const QVector<QRgb> &list, QSpriteShareMode mode) {
    QRGBPal pal;
    colorTableToPal(list.mid(0, 256), &pal);
    setPal(&pal, mode);
}

// Takes the first 256 colours at most, the size of a palette; longer lists are cut.
static QRGBPal tableOf(const QVector<QRgb> &list) {
    QRGBPal pal;
    colorTableToPal(list.mid(0, 256), &pal);
    return pal;
}

QSpritePalette *QSprites::insertRGBPalette(uint position, const QRGBPal *given, bool reuse, quint32 group,
                                           qint32 index) {
    QRGBPal colours = *given;
    colours[0].alpha = 0; // as every palette of the archive keeps it
    const QRGBPal *pal = &colours;
    const bool append = position >= uint(palettes_.list.size());
    if (append) position = uint(palettes_.list.size());
    // With reuse, an equal palette ends the call here, and position, group and index are then
    // ignored. Callers must expect a palette with another group or number than the one they asked
    // for.
    if (reuse)
        for (QSpritePalette *p : qAsConst(palettes_.list))
            if (p->block && std::memcmp(&p->block->pal, pal, sizeof(QRGBPal)) == 0) return p;
    QSpritePalette *p = new QSpritePalette(this);
    p->group = group;
    if (index < 0) {
        // A negative index asks for the next number in the group. Numbers 0, 1 and 4 give 5, so
        // gaps are not filled, and an empty group gives -1 + 1 = 0. The 64-bit type holds both the
        // -1 and any unsigned number.
        qint64 highest = -1;
        for (const QSpritePalette *q : qAsConst(palettes_.list))
            if (q->group == group) highest = std::max<qint64>(highest, q->number);
        p->number = quint32(highest + 1);
    } else {
        p->number = quint32(index);
    }
    const bool was = recordUndo;
    recordUndo = false;
    // When reuse is set, the search above has found no equal colours, so there is nothing to
    // share. Otherwise Share lets the new palette use the block of an equal one while keeping its
    // own entry in the list. Recording is off because PaletteInsert covers the colours.
    p->setPal(pal, reuse ? QSpriteShareMode::NoShare : QSpriteShareMode::Share);
    // A palette is counted as 32 or 256 colours: a last distinct index of 31 gives 32, an index of
    // 32 gives 256.
    p->count = lastDistinctIndex(pal) < 32 ? 32 : 256;
    recordUndo = was;
    if (recordUndo) {
        auto *step = new PaletteInsert(this, position, *pal, p->group, p->number, p->count);
        step->share = sharingPalette(p);
        record(step);
    }
    palettes_.beginInsert(int(position));
    palettes_.list.insert(int(position), p);
    palettes_.endInsert();
    notify();
    return p;
}

QSpritePalette *QSprites::addRGBPalette(const QRGBPal *pal, bool reuse, quint32 group, qint32 index) {
    return insertRGBPalette(uint(palettes_.list.size()), pal, reuse, group, index);
}

// Adds the palette to group 1 without an undo step. Reuse is off so that each number gets its own
// entry even when two have equal colours.
QSpritePalette *QSprites::addDefinitionPalette(const QRGBPal *pal, quint32 number) {
    const bool was = recordUndo;
    recordUndo = false;
    QSpritePalette *p = addRGBPalette(pal, false, 1, qint32(number));
    recordUndo = was;
    if (p) p->definitionFile = true;
    return p;
}

QSpritePalette *QSprites::addPalette(const QVector<QRgb> &list, bool reuse, quint32 group, qint32 index) {
    QRGBPal pal = tableOf(list);
    return addRGBPalette(&pal, reuse, group, index);
}

// The number asked for is the position given, so inserting at 3 asks for number 3.
QSpritePalette *QSprites::insertPalette(uint position, const QVector<QRgb> &list, bool reuse, quint32 group) {
    QRGBPal pal = tableOf(list);
    return insertRGBPalette(position, &pal, reuse, group, qint32(position));
}

// Returns a copy, so a palette without a block can be answered from a temporary one, with the
// colours a new block starts with.
static QRGBPal colorsOrBlack(const QSpritePalette *p) {
    if (const QRGBPal *pal = p->rgbPalette()) return *pal;
    return QSpriteColorBlock().pal;
}

void QSprites::removePalette(uint position) {
    if (position >= uint(palettes_.list.size())) return;
    QSpritePalette *p = palettes_.list.at(int(position));
    const bool recording = recordUndo;
    if (recording) undoStack_.beginMacro(QStringLiteral("removePalette"));
    // the sprites' new palettes are recorded while the palette is still listed,
    // so that undo puts it back before the sprites look for it
    QSpritePalette *replacement = nullptr;
    // Picks the first other palette for the sprites that used this one. When none is left it stays
    // null, and the sprites end up without a palette.
    for (QSpritePalette *q : qAsConst(palettes_.list))
        if (q != p) {
            replacement = q;
            break;
        }
    for (QSprite *s : qAsConst(sprites))
        if (s->palette_ == p) s->setPalette(replacement);
    takePalette(position, recording);
    if (recording) undoStack_.endMacro();
    notify();
}

// Deletes the palette, so no sprite may still point to it: callers relink or remove such sprites
// first. The position must be valid, as it is not checked here.
void QSprites::takePalette(uint position, bool recording) {
    QSpritePalette *p = palettes_.list.at(int(position));
    if (recording) {
        // Built while the palette is still listed, because the step copies its colours and looks
        // up which palette it shares them with.
        auto *step = new PaletteRemove(this, position, colorsOrBlack(p), p->group, p->number, p->count,
                                       p->block != nullptr);
        step->share = sharingPalette(p);
        step->fromDefinition = p->definitionFile;
        record(step);
    }
    palettes_.beginRemove(int(position), int(position));
    palettes_.list.removeAt(int(position));
    palettes_.endRemove();
    delete p;
}

void QSprites::replaceContents(QSprites *from) {
    // An archive replaced by itself would be emptied before anything could be copied from it.
    if (!from || from == this) return;
    const bool recording = recordUndo;
    undoStack_.beginMacro(QStringLiteral("replaceContents"));
    inChange = true;
    // the sprites first, so that no sprite is left pointing at a palette taken away
    for (int i = sprites.size() - 1; i >= 0; --i)
        remove(uint(i));
    for (int i = palettes_.list.size() - 1; i >= 0; --i)
        takePalette(uint(i), recording);
    // then the other archive's palettes and sprites, each inserted as an undo
    // step of its own that shares what it shared there
    recordUndo = false;
    for (int i = 0; i < from->palettes_.list.size(); ++i) {
        const QSpritePalette *p = from->palettes_.list.at(i);
        const int share = from->sharingPalette(p);
        auto *step = new PaletteInsert(this, uint(i), colorsOrBlack(p), p->group, p->number, p->count,
                                       p->block != nullptr);
        // A palette can link only to one that is already rebuilt. If 2 and 5 share their colours,
        // 2 brings them and gets -1, while 5 refers back to 2.
        step->share = share < i ? share : -1;
        step->fromDefinition = p->definitionFile;
        // The step does the actual insertion, with or without recording. Recording merely decides
        // whether it is kept for undo or deleted.
        step->apply();
        if (recording)
            record(step);
        else
            delete step;
    }
    for (int i = 0; i < from->sprites.size(); ++i) {
        const QSprite *s = from->sprites.at(i);
        int share = from->sharingSprite(s);
        if (share >= i) share = -1; // shared with a sprite that comes later: this one brings the image
        auto *step = new SpriteInsert(this, uint(i), QSpriteInfo::of(s), share < 0 ? s->image(0) : QImage());
        step->share = share;
        step->apply();
        if (recording)
            record(step);
        else
            delete step;
    }
    if (version_ != from->version_) {
        if (recording) record(new SpritesChangeVersion(this, version_));
        version_ = from->version_;
    }
    recordUndo = recording;
    inChange = false;
    undoStack_.endMacro();
    notify();
}

// Compares version and list sizes first, then palettes, and the costly pictures last.
bool QSprites::sameContents(const QSprites *other) const {
    if (!other || other->version_ != version_ || other->sprites.size() != sprites.size() ||
        other->palettes_.list.size() != palettes_.list.size())
        return false;
    for (int i = 0; i < palettes_.list.size(); ++i) {
        const QSpritePalette *a = palettes_.list.at(i), *b = other->palettes_.list.at(i);
        // The check that both or neither have a block has to precede memcmp, which reads b's block
        // whenever a has one.
        if (a->group != b->group || a->number != b->number || a->count != b->count ||
            a->definitionFile != b->definitionFile || (a->block == nullptr) != (b->block == nullptr) ||
            (a->block && std::memcmp(&a->block->pal, &b->block->pal, sizeof(QRGBPal)) != 0))
            return false;
    }
    for (int i = 0; i < sprites.size(); ++i) {
        const QSprite *a = sprites.at(i), *b = other->sprites.at(i);
        // The palettes are compared through QSpriteInfo, since the palette_ pointers belong to two
        // different archives and would differ even for equal contents.
        if (QSpriteInfo::of(a).palette != QSpriteInfo::of(b).palette || a->group != b->group ||
            a->number != b->number || a->axisX != b->axisX || a->axisY != b->axisY ||
            a->flags_ != b->flags_ || a->image(0) != b->image(0))
            return false;
    }
    return true;
}

void SpritesChangeVersion::apply() {
    // Swapping makes one method serve undo and redo. If the step holds version A and the archive
    // B, the archive gets A back and the step keeps B for the next call.
    std::swap(sprites->version_, version);
    sprites->notify();
}

// Drops all palettes without undo steps. The sprites' links are cleared before notify(), so that
// listeners do not follow a pointer to a deleted palette.
void QSprites::clearPalettes() {
    if (!palettes_.list.isEmpty()) {
        palettes_.beginRemove(0, palettes_.list.size() - 1);
        QList<QSpritePalette *> gone;
        gone.swap(palettes_.list);
        palettes_.endRemove();
        qDeleteAll(gone);
    }
    for (QSprite *s : qAsConst(sprites))
        s->palette_ = nullptr;
    notify();
}

// Removes from the end, one removePalette() at a time. Sprites are moved to the first remaining
// palette and lose their link when the last one goes.
void QSprites::removeAllPalettes() {
    if (palettes_.list.isEmpty()) return;
    const bool recording = recordUndo;
    if (recording) undoStack_.beginMacro(QStringLiteral("removeAllPalettes"));
    // the last palette left takes every sprite's link with it
    while (!palettes_.list.isEmpty())
        removePalette(uint(palettes_.list.size() - 1));
    if (recording) undoStack_.endMacro();
}

// Keeps the earliest of each set of equal palettes and moves the sprites to it. With equal ones at
// 1, 4 and 6, first 6 and then 4 are merged into 1. Going backwards leaves the positions still to
// be visited unchanged. Group and number are not compared, and palettes without colours are
// skipped.
void QSprites::removeDuplicatePalettes() {
    bool opened = false;
    const bool was = recordUndo;
    for (int k = palettes_.list.size() - 1; k >= 0; --k) {
        QSpritePalette *p = palettes_.list.at(k);
        if (!p->block) continue;
        QSpritePalette *target = nullptr;
        for (int j = 0; j < k && !target; ++j)
            if (palettes_.list.at(j)->block == p->block) target = palettes_.list.at(j);
        for (int j = 0; j < k && !target; ++j)
            if (palettes_.list.at(j)->block &&
                std::memcmp(&palettes_.list.at(j)->block->pal, &p->block->pal, sizeof(QRGBPal)) == 0)
                target = palettes_.list.at(j);
        if (!target) continue;
        // The macro is opened at the first duplicate, so a run that finds none leaves no empty
        // undo step.
        if (!opened) {
            undoStack_.beginMacro(QStringLiteral("removeDuplicatePalettes"));
            opened = true;
        }
        // Switched on so that each setPalette() below records its step, whatever the caller had
        // set. The sprites must be moved before takePalette() deletes p.
        recordUndo = true;
        for (QSprite *s : qAsConst(sprites))
            if (s->palette_ == p) s->setPalette(target);
        takePalette(uint(k), true);
        recordUndo = was;
    }
    if (opened) {
        undoStack_.endMacro();
        notify();
    }
}

// Group 1 palettes stay even when no sprite uses them; that is the group addDefinitionPalette()
// fills.
void QSprites::removeUnusedPalettes() {
    QList<QSpritePalette *> used;
    for (const QSprite *s : qAsConst(sprites))
        if (s->palette_ && !used.contains(s->palette_)) used.append(s->palette_);
    bool opened = false;
    for (int k = palettes_.list.size() - 1; k >= 0; --k) {
        QSpritePalette *p = palettes_.list.at(k);
        if (used.contains(p) || p->group == 1) continue;
        if (!opened) {
            undoStack_.beginMacro(QStringLiteral("removeUnusedPalettes"));
            opened = true;
        }
        takePalette(uint(k), true);
    }
    if (opened) {
        undoStack_.endMacro();
        notify();
    }
}
