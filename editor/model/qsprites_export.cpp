// Sprite export to PNG images and ACT palettes with a list file (the editor's
// own definition text, or the sprite archive builder's definition file), and
// the import of the editor's own text.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include "editor/settings/qkitsavefile.h"
#include <QTextCodec>

#include "editor/model/pcximage.h"
#include "editor/model/qarchiveio.h"
#include "editor/model/qdeflines.h"
#include "editor/model/qsprites.h"
#include "editor/model/qtextlexer.h"
#include "editor/settings/shellhelpers.h"

// Exports sprites and palettes as PNG and ACT files with a text that lists them, and builds
// sprites and palettes again from the editor's own form of that text. The two public exports only
// choose what goes out; exportTo writes the pictures and palettes while it collects the text in
// memory, and commits the text last. The naming helpers give both the name on disk and the name in
// the text, so the two stay matched. importDef walks the text one token at a time, fills one
// sprite or palette for each section it knows, and groups the undo steps it records into one
// macro.
static QString imageName(const QSprite *s) {
    return QStringLiteral("%1-%2.png").arg(s->itemGroup()).arg(s->itemIndex());
}
static QString paletteName(const QSpritePalette *p) {
    return QStringLiteral("%1-%2.act").arg(p->itemGroup()).arg(p->itemIndex());
}
// False as well for a sprite without an image record, so it can be asked before the record is
// known to exist.
static bool isIndexed(const QSprite *s) {
    return s->imageRecord() && s->imageRecord()->info.format == QImage::Format_Indexed8;
}

// The total counts entries without a record or colour block too, because exportTo makes one
// progress step for each entry, written or not: 10 sprites and 3 palettes give 13 steps.
QStringList QSprites::exportAll(const QString &path) {
    return exportTo(sprites, palettes_.list, sprites.size() + palettes_.list.size(), path);
}

// Takes the group's sprites that have a record, and only the palettes that its indexed sprites
// use.
QStringList QSprites::exportGroup(quint32 group, const QString &path) {
    QList<QSprite *> selected;
    QList<QSpritePalette *> used;
    for (QSprite *s : qAsConst(sprites)) {
        if (s->group != group || !s->record) continue;
        selected.append(s);
        // A palette shared by several sprites is taken once, so the list follows the order of
        // first use. One without a colour block has nothing to write and is left out.
        if (isIndexed(s) && s->palette_ && s->palette_->block && !used.contains(s->palette_))
            used.append(s->palette_);
    }
    return exportTo(selected, used, selected.size() + used.size(), path);
}

// Returns one message for each file that could not be written; an empty list means that nothing
// failed. A failed picture or palette does not stop the others.
QStringList QSprites::exportTo(const QList<QSprite *> &spriteList, const QList<QSpritePalette *> &paletteList,
                               int total, const QString &path) {
    QStringList failed;
    QString why;
    QKitSaveFile file(path);
    // The list file is opened before the first picture is written, so a path that can't be opened
    // ends here with its reason and leaves no stray pictures.
    if (!openSaveFile(file, QIODevice::WriteOnly, &why)) return {why};
    const QFileInfo info(path);
    // Pictures and palettes go beside the list file. The text holds their bare names, which
    // importDef joins to the folder of the text it reads.
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // each picture or palette file that cannot be written keeps its line all the same, and is said
    auto palette = [&](const QSpritePalette *p) {
        if (!p->toFile(folder + paletteName(p), &why)) failed << why;
    };
    auto picture = [&](const QSprite *s) {
        if (!saveImage(folder + imageName(s), s->image(QSpriteImagePalette::Remapped), &why)) failed << why;
    };
    // The suffix chooses the format, and the comparison is case-sensitive: only a lower-case "def"
    // gives the builder's file.
    const bool builder = info.suffix() == QLatin1String("def");
    QString text;
    bool proceed = true;
    uint done = 0;
    emit progress(0, uint(total), proceed);
    // Only the first signal carries the total; later ones pass 0 there. With no listener to change
    // it, proceed stays true and the export runs to its end.
    auto step = [&]() {
        proceed = true;
        emit progress(++done, 0, proceed);
        return proceed;
    };
    // A lambda, so that a stop deep in the loops can return from all of them and still reach the
    // writing and committing of the text below.
    auto run = [&]() {
        if (!proceed) return;
        if (!builder) {
            text += QStringLiteral(";0 always import the palette, 1 import only if all colors doesn't match "
                                   "to any existing palette\n"
                                   "noDuplicatePal = 0\n");
            // Palettes must come before sprites in this text: importDef looks a sprite's palette
            // up as soon as it reads that key, and finds only those already added.
            for (const QSpritePalette *p : paletteList) {
                if (p->block) {
                    palette(p);
                    text += QStringLiteral("\n[PaletteDef]\ngroup = %1\nnumber = %2\nfile = %3\n")
                                .arg(p->group)
                                .arg(p->number)
                                .arg(paletteName(p));
                }
                if (!step()) return;
            }
            for (const QSprite *s : spriteList) {
                if (s->record) {
                    picture(s);
                    text += QStringLiteral(
                                "\n[SpriteDef]\ngroup = %1\nimage = %2\nxaxis = %3\nyaxis = %4\nflags = %5\n")
                                .arg(s->group)
                                .arg(s->number)
                                .arg(s->axisX)
                                .arg(s->axisY)
                                .arg(s->flags_);
                    // Only indexed pictures name a palette; the others carry their colours in
                    // their pixels.
                    if (isIndexed(s) && s->palette_)
                        text += QStringLiteral("palette = %1,%2\n")
                                    .arg(s->palette_->group)
                                    .arg(s->palette_->number);
                    text += QStringLiteral("file = %1\n").arg(imageName(s));
                }
                if (!step()) return;
            }
            return;
        }
        // completeBaseName drops just the last suffix, so set.v2.def gives set.v2.sff.
        text +=
            QStringLiteral("[Output]\r\n;filename = ") + info.completeBaseName() +
            QStringLiteral(".sff\r\n\r\n[Option]\r\nsprite.compress.5 = lz5\r\nsprite.compress.8 = png8\r\n"
                           "sprite.compress.24 = png24\r\nsprite.compress.32 = png32\r\n"
                           "sprite.decompressonload = 0\r\npal.reversepng = 0\r\n\r\n");
        if (!paletteList.isEmpty()) {
            text += QStringLiteral("[Pal]\r\n");
            for (const QSpritePalette *p : paletteList) {
                if (p->block) {
                    palette(p);
                    // The last two numbers are the first and last colour index, hence count - 1: a
                    // palette of 256 colours writes 0,255.
                    text += QStringLiteral("%1,%2, %3, 0,%4\r\n")
                                .arg(p->group)
                                .arg(p->number)
                                .arg(paletteName(p))
                                .arg(int(p->count) - 1);
                }
                if (!step()) return;
            }
        }
        if (!spriteList.isEmpty()) {
            text += QStringLiteral("\r\n[Sprite]\r\n");
            // options stay in effect for the sprites that follow, so an option that a
            // later sprite does not want is switched off again before it
            bool decompressOn = false, removeOn = false;
            for (const QSprite *s : spriteList) {
                if (s->record) {
                    const bool decompress = (s->flags_ & 1) != 0;
                    const bool removeColors = isIndexed(s) && s->palette_ && s->palette_->count < 256;
                    // For sprites whose bit 0 of the flags is 1, 1, 0, 0, the first two each write
                    // decompressonload = 1, the third writes 0 to reset it, and the fourth writes
                    // nothing. The starting state, false, agrees with the 0 in the opening
                    // options.
                    const bool resetDecompress = !decompress && decompressOn,
                               resetRemove = !removeColors && removeOn;
                    if (decompress || removeColors || resetDecompress || resetRemove) {
                        text += QStringLiteral("\r\n[Option]\r\n");
                        if (decompress)
                            text += QStringLiteral("sprite.decompressonload = 1\r\n");
                        else if (resetDecompress)
                            text += QStringLiteral("sprite.decompressonload = 0\r\n");
                        if (removeColors)
                            text += QStringLiteral("sprite.removecolors = 32,255\r\n");
                        else if (resetRemove)
                            text += QStringLiteral("sprite.removecolors = -1\r\n");
                        // The option section has interrupted the sprite rows, so their section
                        // must be opened again before the next row.
                        text += QStringLiteral("\r\n[Sprite]\r\n");
                        decompressOn = decompress;
                        removeOn = removeColors;
                    }
                    picture(s);
                    text += QStringLiteral("%1,%2, %3, %4,%5")
                                .arg(s->group)
                                .arg(s->number)
                                .arg(imageName(s))
                                .arg(s->axisX)
                                .arg(s->axisY);
                    // The row has had no line end so far; both branches must supply it.
                    if (isIndexed(s) && s->palette_)
                        text += QStringLiteral(" ? usepal = %1,%2\r\n")
                                    .arg(s->palette_->group)
                                    .arg(s->palette_->number);
                    else
                        text += QStringLiteral("\r\n");
                }
                if (!step()) return;
            }
        }
    };
    run();
    // The editor's text has to be UTF-8 because importDef decodes it as such; the builder's file
    // is written as Latin-1.
    if (!writeWhole(file, builder ? text.toLatin1() : text.toUtf8())) {
        // The reason is copied first, since cancelling and committing may change the file's error
        // text.
        why = file.errorString();
        file.cancelWriting();
        commitWhole(file);
        failed << QSprites::tr("%1 could not be written: %2").arg(path, why);
    } else if (!commitWhole(file, &why)) {
        failed << QSprites::tr("%1 could not be written: %2").arg(path, why);
    }
    return failed;
}

// Inserts the text's sprites from position onwards in the order of their sections. A file that
// can't be opened returns before the undo macro begins, so it leaves no undo entry.
void QSprites::importDef(const QString &path, int position) {
    QFile file;
    if (!openKitReadFile(file, path)) return;
    const QString text = QString::fromUtf8(file.readAll());
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    // A position outside the list, such as -1, means appending at the end.
    if (position < 0 || position > sprites.size()) position = sprites.size();
    // One undo takes back the whole import. Nothing between here and endMacro may return, or the
    // macro would stay open.
    undoStack_.beginMacro(QStringLiteral("import"));
    bool noDuplicatePal = false;
    qint32 palGroup = 0, palNumber = 0;
    // The first sprite that named each picture file. Later sections with the same name share its
    // record instead of decoding the file again.
    QHash<QString, QSprite *> loaded;
    QTextLexer lex(text);
    // t is the current token, shared by the loops and the lambdas, which move it on by reference.
    // Each pass of the outer loop has to advance it, or the loop would not end.
    int t = lex.next();
    // "= integer", the rest of a line and "= file name" (see qdeflines.h)
    auto readInt = [&](int &value) { return readAssignedInt(lex, t, value); };
    auto skipRest = [&]() { skipRestOfLine(lex, t); };
    auto readFile = [&](QString &name) { return readAssignedText(lex, t, name); };
    while (t != QTextLexer::End) {
        if (t == QTextLexer::EndOfLine) {
            t = lex.next();
            continue;
        }
        if (t == QTextLexer::Identifier && lex.text() == QLatin1String("noDuplicatePal")) {
            int v = 0;
            // Affects only the palette sections after this line, as the value is used when each
            // palette is added.
            if (readInt(v)) noDuplicatePal = v > 0;
            skipRest();
            continue;
        }
        if (t != QTextLexer::LBracket) {
            skipRest();
            continue;
        }
        t = lex.next();
        const QString section = t == QTextLexer::Identifier ? lex.text() : QString();
        skipRest();
        const bool isSprite = section == QLatin1String("SpriteDef"),
                   isPalette = section == QLatin1String("PaletteDef");
        // The lines of an unknown section are not read here: the outer loop drops them one by one
        // until the next bracket.
        if (!isSprite && !isPalette) continue;
        QSprite *s = nullptr;
        QRGBPal pal;
        if (isSprite) {
            // Recording stays off while the sprite is inserted empty and filled key by key. The
            // single step made after its section holds the finished state.
            recordUndo = false;
            s = insert(uint(position));
        }
        // Relies on skipRest leaving t on the first token of the next line, so an EndOfLine seen
        // here is an empty line. It ends the section, and any keys after it are passed over by the
        // outer loop.
        while (t == QTextLexer::Identifier || t == QTextLexer::EndOfLine) {
            if (t == QTextLexer::EndOfLine) {
                // an empty line inside a section does not end it only when more keys follow
                break;
            }
            // Keys match in any letter case, unlike the section names and noDuplicatePal.
            const QString key = lex.text().toLower();
            int v = 0;
            if (key == QLatin1String("file") || key == QLatin1String("pcxfile")) {
                QString name;
                if (readFile(name)) {
                    if (isSprite) {
                        if (QSprite *first = loaded.value(name)) {
                            s->shareRecord(first->record);
                        } else {
                            QImage img = loadImage(folder + name);
                            if (!img.isNull())
                                s->setImage(img, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore,
                                            QSubItem());
                            // Stored even when the picture could not be loaded, so the same name
                            // is not tried again.
                            loaded.insert(name, s);
                        }
                    } else {
                        // Fills pal only. The palette is added after the section, because its
                        // group and number may stand below the file line.
                        QRGBPalette reader(&pal);
                        reader.fromFile(folder + name);
                    }
                }
            } else if (isSprite && key == QLatin1String("palette")) {
                int g = 0, n = 0;
                // The value is two integers, each with an optional minus, as in "palette = 1,-2",
                // so readInt can't take it. ok stays false after the first wrong token, and the
                // sprite then keeps the palette it had.
                t = lex.next();
                bool ok = t == QTextLexer::Equal;
                if (ok) {
                    t = lex.next();
                    bool neg = t == QTextLexer::Minus;
                    if (neg) t = lex.next();
                    ok = t == QTextLexer::Integer;
                    g = neg ? -lex.toInt() : lex.toInt();
                    t = lex.next();
                    ok = ok && t == QTextLexer::Comma;
                    t = lex.next();
                    neg = t == QTextLexer::Minus;
                    if (neg) t = lex.next();
                    ok = ok && t == QTextLexer::Integer;
                    n = neg ? -lex.toInt() : lex.toInt();
                    t = lex.next();
                }
                if (ok) {
                    // The group is cut to 16 signed bits and widened again, as it is when a
                    // palette section is added, so both sides agree: 9000 stays 9000, while 65535
                    // becomes -1 and then 4294967295.
                    int k = findPalette(0, quint32(qint32(qint16(g))), quint32(n));
                    if (k >= 0) s->palette_ = paletteAt(uint(k));
                }
            } else if (readInt(v)) {
                if (isSprite) {
                    if (key == QLatin1String("group"))
                        s->group = quint32(v);
                    else if (key == QLatin1String("number") || key == QLatin1String("image"))
                        s->number = quint32(v);
                    else if (key == QLatin1String("xaxis"))
                        s->axisX = v;
                    else if (key == QLatin1String("yaxis"))
                        s->axisY = v;
                    else if (key == QLatin1String("flags"))
                        s->flags_ = quint16(v);
                } else if (key == QLatin1String("group")) {
                    palGroup = v;
                } else if (key == QLatin1String("number")) {
                    palNumber = v;
                }
            }
            skipRest();
        }
        if (isSprite) {
            // Recording must be on again before the step is handed over. The step is built only
            // now, so that it takes the group, axis, flags and picture that the keys have set.
            recordUndo = true;
            auto *step = new SpriteInsert(this, uint(position), QSpriteInfo::of(s), s->image(0));
            step->share = sharingSprite(s);
            record(step);
            // Moves past the new sprite, so that the next one follows it instead of landing in
            // front.
            ++position;
        } else {
            addRGBPalette(&pal, noDuplicatePal, quint32(qint32(qint16(palGroup))), qint16(palNumber));
        }
    }
    undoStack_.endMacro();
    notify();
}
