// Sprite archive files: the reader and the writer of versions 1.01, 2.00 and
// 2.01. The reader checks every count, offset and length against the file; the
// writer goes through a save file, so the archive it replaces stays intact
// until the new one is complete.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include "editor/settings/qkitsavefile.h"
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/model/pcximage.h"
#include "editor/model/qarchiveio.h"
#include "editor/model/qsprites.h"
#include "editor/settings/shellhelpers.h"
#include "editor/model/sprcodecs.h"
#include "engine/graphics/codecs.h"
#include "engine/graphics/sff1.h"
#include "engine/graphics/sff2.h"
#include "engine/support/charcolours.h"

// The text the editor writes into the headers of its archives.
static const char kComment[] = "Made in Nemquist\nPowered by Pelmora 3\nhttps://nemquist.invalid/pelmora\n";

static QByteArray commentText() {
    QByteArray c(kComment);
    c.append('\0');
    return c;
}

namespace {

using Reader = QLEReader;

// Reads a file through two windows of at most 1 MB that move with the reads, as QLEReader
// reads a block (reads past the end give zeros and shorter blocks): one follows the node
// tables, the other the data they point to, and a large archive is never copied into a buffer
// of its whole size, whose fresh memory costs far more than reading the file.
class FileWindowReader {
  public:
    explicit FileWindowReader(QFile &file) : size(file.size()), file_(file) {
        for (Window &w : windows_)
            w.bytes.reserve(int(std::min(kWindow, size))); // kept while the window moves
    }
    quint8 u8(qint64 at) {
        const Window *w = windowFor(at, 1);
        return w ? quint8(w->bytes.at(int(at - w->start))) : 0;
    }
    quint16 u16(qint64 at) { return quint16(u8(at) | (u8(at + 1) << 8)); }
    quint32 u32(qint64 at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
    // Up to `length` bytes from `at`, never past the end (shorter when the file cannot be read).
    QByteArray bytes(qint64 at, qint64 length) {
        if (at < 0 || at >= size || length <= 0) return QByteArray();
        length = std::min(length, size - at);
        if (length > kWindow) {
            // a block larger than a window is read on its own
            if (!file_.seek(at)) return QByteArray();
            return file_.read(length);
        }
        const Window *w = windowFor(at, length);
        if (!w) return QByteArray();
        const qint64 from = at - w->start;
        return w->bytes.mid(int(from), int(std::min(length, w->bytes.size() - from)));
    }

    const qint64 size;

  private:
    static constexpr qint64 kWindow = 1 << 20;
    struct Window {
        qint64 start = 0;
        QByteArray bytes;
        quint64 used = 0; // when last used, for the choice of the window to move
    };
    // The window holding [at, at + length), moved there when none does; null when nothing of
    // it can be read.
    const Window *windowFor(qint64 at, qint64 length) {
        if (at < 0 || at >= size) return nullptr;
        ++clock_;
        for (Window &w : windows_)
            if (at >= w.start && at + length <= w.start + w.bytes.size()) {
                w.used = clock_;
                return &w;
            }
        Window &w = windows_[0].used <= windows_[1].used ? windows_[0] : windows_[1];
        w.used = clock_;
        w.start = at;
        w.bytes.resize(0);
        if (!file_.seek(at)) return nullptr;
        const qint64 want = std::min(kWindow, size - at);
        w.bytes.resize(int(want));
        const qint64 got = file_.read(w.bytes.data(), want);
        w.bytes.resize(int(std::max<qint64>(got, 0)));
        return w.bytes.isEmpty() ? nullptr : &w;
    }
    QFile &file_;
    Window windows_[2];
    quint64 clock_ = 0;
};
using Writer = QLEWriter;

// The problems of one read, said in one box when the read ends: a damaged
// archive can hold hundreds of sprites that cannot be read, and one box a
// sprite would bury the user. The box counts them and names the first few.
class LoadReport {
  public:
    LoadReport(const QString &name) : name(name), outer(current) { current = this; }
    ~LoadReport() {
        current = outer;
        if (problems.isEmpty()) return;
        if (problems.size() == 1) {
            promptCritical(QSprites::tr("Sprite loading error"), problems.first());
            return;
        }
        const int listed = std::min<int>(problems.size(), MaxListed);
        QString text = QSprites::tr("%1: %2 problems while reading the archive; the first %3:")
                           .arg(name)
                           .arg(problems.size())
                           .arg(listed);
        for (int i = 0; i < listed; ++i)
            text += QLatin1Char('\n') + problems.at(i);
        if (problems.size() > listed)
            text += QLatin1Char('\n') + QSprites::tr("and %1 more.").arg(problems.size() - listed);
        promptCritical(QSprites::tr("Sprite loading error"), text);
    }
    LoadReport(const LoadReport &) = delete;
    LoadReport &operator=(const LoadReport &) = delete;

    // Keeps the problem for the box of the read under way; outside a read it
    // is said at once.
    static void add(const QString &text) {
        if (current)
            current->problems << text;
        else
            promptCritical(QSprites::tr("Sprite loading error"), text);
    }

  private:
    static constexpr int MaxListed = 5;
    static LoadReport *current;
    QString name;
    LoadReport *outer;
    QStringList problems;
};
LoadReport *LoadReport::current = nullptr;

void loadError(const QString &text) {
    LoadReport::add(text);
}
// Where the reason of a failed save goes while a save whose caller tells it runs (QSprites::save
// with an error): the first one is kept there. Else it is said in a box at once.
QString *saveReason = nullptr;
void saveError(const QString &text) {
    if (saveReason) {
        if (saveReason->isEmpty()) *saveReason = text;
        return;
    }
    promptCritical(QSprites::tr("Sprite saving error"), text);
}

// Raw pixels of a sprite node (rows of width x bytes a pixel, no padding) as
// the scan lines of an image of that format; empty when they do not cover it.
QByteArray rawToScanLines(const QByteArray &raw, int width, int height, QImage::Format format) {
    const int bpp = format == QImage::Format_Indexed8 ? 1 : format == QImage::Format_RGB32 ? 3 : 4;
    if (qint64(raw.size()) < qint64(width) * height * bpp)
        return QByteArray(); // checked before anything of the announced size is allocated
    QImage img = createZeroedImage(width, height, format);
    if (img.isNull()) return QByteArray();
    const uchar *src = reinterpret_cast<const uchar *>(raw.constData());
    for (int y = 0; y < height; ++y) {
        uchar *line = img.scanLine(y);
        const uchar *row = src + qint64(y) * width * bpp;
        if (bpp == 1) {
            std::memcpy(line, row, size_t(width));
            continue;
        }
        QRgb *px = reinterpret_cast<QRgb *>(line);
        for (int x = 0; x < width; ++x) {
            const uchar *s = row + x * bpp;
            px[x] = bpp == 3 ? qRgb(s[0], s[1], s[2]) : qRgba(s[0], s[1], s[2], s[3]);
        }
    }
    return QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
}

int filterForCode(int code) {
    switch (code) {
    case 0:
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
        return 4;
    case 10:
    case 11:
    case 12:
        return 5;
    default:
        return -1;
    }
}

} // namespace

// --- reading ------------------------------------------------------------------------

bool QSprites::fromFile(const QString &path, bool keepName) {
    // (a FIFO or a device is refused before anything waits on it)
    QFile file;
    if (!openKitReadFile(file, path)) return false;
    const QString name = QFileInfo(path).fileName();
    LoadReport report(name);
    // clear() forgets the file name; a load that keeps the name puts it back
    const QString ownName = fileName_;
    clear();
    if (keepName) fileName_ = ownName;
    recordUndo = false;
    inChange = true;
    FileWindowReader r(file);
    auto abort = [&]() {
        clear();
        if (keepName) fileName_ = ownName;
        recordUndo = true;
        inChange = false;
        return false;
    };
    const QByteArray head = r.bytes(0, std::min<qint64>(r.size, SFF_HEADER_SIZE));
    const SffIdentity id = Sff_Identify(reinterpret_cast<const uint8_t *>(head.constData()),
                                        size_t(head.size()), SFF_READER_PM3);
    // a header cut after its version word is read as far as it goes
    const bool known = id.verdict == SFF_KNOWN || (id.verdict == SFF_CUT_IN_HEADER && id.body != 0);
    if (!known && id.verdict != SFF_UNKNOWN_VERSION && id.verdict != SFF_NEWER_READER) return abort();
    if (!known) {
        // the version the archive needs: its own word, or the compatible version it names
        const quint32 word = id.verdict == SFF_NEWER_READER ? id.compat : id.version;
        loadError(QSprites::tr("%1(0): SFF version '%2.%3.%4.%5' not supported yet")
                      .arg(name)
                      .arg(word >> 24)
                      .arg((word >> 16) & 0xFF)
                      .arg((word >> 8) & 0xFF)
                      .arg(word & 0xFF));
        return abort(); // version_ stays: a later save must not write the unknown word
    }
    version_ = id.version;
    const bool ok = id.body == 1 ? readV1From(r, name) : readV2From(r, name);
    if (!ok) return abort();
    sharingPass();
    recordUndo = true;
    inChange = false;
    if (!keepName) fileName_ = path;
    modified = false;
    emitChanged();
    check();
    return true;
}

bool QSprites::readV1(const QByteArray &data, const QString &name) {
    LoadReport report(name);
    Reader r{reinterpret_cast<const uchar *>(data.constData()), data.size()};
    return readV1From(r, name);
}

// The editor's version-1 rules: the subfiles one after another from the end of the header, room
// for them after the header, only a length of 0 marks a link and only 1 a shared palette, and a
// picture goes up to the next subfile (its length when `next` is 0 or lies before).
const Sff1Rules kEditorSff1 = {
    .subfilesAfterHeader = 1,
    .roomCountsHeader = 0,
    .signedLength = 0,
    .samePaletteIsOne = 1,
    .pictureEnd = SFF1_PICTURE_TO_NEXT,
    .nextAfterPicture = 1,
};

template <class R> bool QSprites::readV1From(R &r, const QString &name) {
    Sff1Header header;
    {
        uchar words[SFF_HEADER_SIZE] = {};
        const QByteArray head = r.bytes(0, SFF_HEADER_SIZE);
        std::memcpy(words, head.constData(), size_t(head.size()));
        Sff1_ReadHeader(words, &header);
    }
    const quint32 announced = header.imageCount;
    const quint32 n = announced;
    // Every sprite takes at least its subheader: a count the file cannot hold is damage, refused
    // before anything is made for it.
    if (n > Sff1_MostSubfiles(quint64(r.size), kEditorSff1)) {
        loadError(QSprites::tr("%1(0): The archive announces %2 sprites, more than its %3 bytes can hold")
                      .arg(name)
                      .arg(n)
                      .arg(r.size));
        return false;
    }
    bool proceed = true;
    emit progress(0, n, proceed);
    if (!proceed) return false;
    QSpritePalette *charPal = nullptr;
    for (QSpritePalette *p : qAsConst(palettes_.list))
        if (p->group == 1 && p->number == 1) {
            charPal = p;
            break;
        }
    const bool characterRules = !project || projectKind() == QProjectType::Character;
    qint64 pos = qint64(Sff1_FirstSubfile(header, kEditorSff1));
    QList<QSprite *> loaded;
    QSpritePalette *previous = nullptr;
    Sff1Chain chain;
    Sff1_ChainStart(&chain, quint64(r.size), kEditorSff1);
    bool chainEnds = false; // the walk stopped at a subfile read before or past the file's room
    for (quint32 i = 0; i < n && pos + SFF1_SUBHEADER_SIZE <= r.size; ++i) {
        uchar subheader[SFF1_SUBHEADER_SIZE] = {};
        const QByteArray sub = r.bytes(pos, SFF1_SUBHEADER_SIZE);
        std::memcpy(subheader, sub.constData(), size_t(sub.size()));
        Sff1Subfile subfile;
        Sff1_ReadSubfile(subheader, quint64(pos), quint64(r.size), kEditorSff1, &subfile);
        const int step = Sff1_ChainVisit(&chain, subfile);
        if (step != SFF1_CHAIN_OK) {
            loadError(
                step == SFF1_CHAIN_AGAIN
                    ? QSprites::tr("%1: %2: This sprite's subfile is the subfile of sprite #%3 again: the "
                                   "chain of subfiles goes round")
                          .arg(name)
                          .arg(spriteName(subfile.head.group, subfile.head.number, int(i)))
                          .arg(chain.earlier + 1)
                    : QSprites::tr("%1: %2: The subfiles up to this sprite take %3 bytes, more than the "
                                   "file holds after its header")
                          .arg(name)
                          .arg(spriteName(subfile.head.group, subfile.head.number, int(i)))
                          .arg(chain.bytes));
            chainEnds = true;
            break;
        }
        const SffV1Subheader &head = subfile.head;
        pos = qint64(subfile.nextAt);
        QSprite *s = new QSprite(this);
        s->axisX = head.axisX;
        s->axisY = head.axisY;
        s->group = head.group;
        s->number = head.number;
        const quint16 link = head.linked;
        const bool samePalette = subfile.samePalette;
        sprites.append(s); // positions count from here on; rows are announced at the end
        if (subfile.link) {
            if (link < loaded.size()) {
                s->shareRecord(loaded.at(link)->record);
                s->setPalette(samePalette ? previous : loaded.at(link)->palette_);
            } else {
                loadError(QSprites::tr("%1: %2: Sprite incorrectly linked to sprite #%3")
                              .arg(name)
                              .arg(spriteName(s->group, s->number, int(i)))
                              .arg(link + 1));
            }
        } else {
            const QByteArray pcx = r.bytes(qint64(subfile.pictureAt), qint64(subfile.pictureSize));
            QString why;
            QImage img = decodePCX(pcx, &why);
            if (!img.isNull() && (img.width() > 65535 || img.height() > 65535)) {
                // the sprite's record (and every archive version) keeps sizes in 16 bits
                why = QSprites::tr("its %1 x %2 pixels are more than a sprite can hold (65535 x 65535)")
                          .arg(img.width())
                          .arg(img.height());
                img = QImage();
            }
            const QVector<QRgb> table = img.colorTable();
            QSpritePalette *pal = nullptr;
            // the sprites that give the character's own palette, as the engine takes them
            const bool special = CharColour_V1GivesOwnPalette(int(s->group), int(s->number)) != 0;
            if (characterRules && special) {
                if (charPal && charPal->definitionFile && archiveOwnColours_.isEmpty() && !table.isEmpty())
                    archiveOwnColours_ = table;
                if (!charPal) {
                    QRGBPal t;
                    for (QRGBAColor &c : t.colors)
                        c = QRGBAColor(0, 0, 0, 255);
                    if (!table.isEmpty()) {
                        colorTableToPal(table, &t);
                        t[0].alpha = 0;
                    } else {
                        emit charPalette(&t);
                    }
                    charPal = addRGBPalette(&t, false, 1, 1);
                }
                pal = charPal;
            } else if (i > 0 && samePalette) {
                pal = previous;
            } else {
                QRGBPal t;
                colorTableToPal(table, &t);
                t[0].alpha = 0;
                pal = addRGBPalette(&t, true, s->group, -1);
            }
            s->setPalette(pal);
            if (img.isNull())
                loadError(QSprites::tr("%1: %2: The PCX image of the sprite can't be read: %3")
                              .arg(name)
                              .arg(spriteName(s->group, s->number, int(i)))
                              .arg(why));
            else {
                QByteArray stored = pcx;
                int id = 1;
                if (pal && pal->count < 256 && normalizeIndices(img, pal->count, table)) {
                    stored =
                        QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
                    id = 0;
                }
                QSpriteImageRecord *rec = new QSpriteImageRecord;
                rec->cache = &cache;
                rec->info.width = quint16(img.width());
                rec->info.height = quint16(img.height());
                rec->info.format = quint32(img.format());
                // the CRC of the pixels waits until they are compared (see sharingPass)
                rec->entry = cache.store(stored, id, rec->param());
                s->shareRecord(nullptr);
                s->record = rec;
            }
        }
        previous = s->palette_;
        loaded.append(s);
        proceed = true;
        emit progress(i + 1, n, proceed);
        if (!proceed) return false;
    }
    // A cut file holds fewer sprites than its header announces: said, never taken silently.
    if (!chainEnds && quint32(loaded.size()) < announced)
        loadError(QSprites::tr("%1: sprite #%2: The file ends before this sprite: the archive announces %3 "
                               "sprites")
                      .arg(name)
                      .arg(loaded.size() + 1)
                      .arg(announced));
    if (!sprites.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, sprites.size() - 1);
        endInsertRows();
    }
    return true;
}

bool QSprites::readV2(const QByteArray &data, const QString &name) {
    LoadReport report(name);
    Reader r{reinterpret_cast<const uchar *>(data.constData()), data.size()};
    return readV2From(r, name);
}

// Reads `length` bytes at `offset` of the file for the node tables; 0 when the file holds fewer.
template <class R> static int readTableBytes(uint64_t offset, uint64_t length, uint8_t *to, void *user) {
    const QByteArray got = static_cast<R *>(user)->bytes(qint64(offset), qint64(length));
    if (quint64(got.size()) != length) return 0;
    std::memcpy(to, got.constData(), size_t(length));
    return 1;
}

template <class R> bool QSprites::readV2From(R &r, const QString &name) {
    uint8_t header[SFF_HEADER_SIZE] = {};
    const QByteArray head = r.bytes(0, std::min<qint64>(r.size, SFF_HEADER_SIZE));
    std::memcpy(header, head.constData(), size_t(head.size()));
    Sff2Layout layout;
    Sff2_ReadLayout(header, &layout);
    const quint32 spriteOffset = layout.spriteOffset, paletteOffset = layout.paletteOffset;
    const quint32 S = layout.spriteCount, P = layout.paletteCount;
    const quint32 ldata = layout.ldataOffset, tdata = layout.tdataOffset;
    // Node tables the file cannot hold (counts far above it, or a file cut inside its tables) are
    // damage, refused before anything is made for them.
    Sff2Tables tables;
    const Sff2TablesResult read = Sff2_ReadTables(layout, quint64(r.size), readTableBytes<R>, &r, &tables);
    if (read != SFF2_TABLES_READ) {
        loadError(QSprites::tr("%1(0): The archive's node tables (%2 palettes from byte %3, %4 sprites from "
                               "byte %5) do not fit in its %6 bytes")
                      .arg(name)
                      .arg(P)
                      .arg(paletteOffset)
                      .arg(S)
                      .arg(spriteOffset)
                      .arg(r.size));
        return false;
    }
    // The palettes of the definition's files stay for the colours the archive does not hold:
    // the engine colours the character from those files. They follow the archive's own, so
    // that the positions the sprite nodes name are the archive's.
    struct Kept {
        QList<QSpritePalette *> list;
        ~Kept() { qDeleteAll(list); } // what a stopped read leaves
    } fromFiles;
    for (int i = palettes_.list.size() - 1; i >= 0; --i)
        if (palettes_.list.at(i)->definitionFile) {
            palettes_.beginRemove(i, i);
            fromFiles.list.prepend(palettes_.list.takeAt(i));
            palettes_.endRemove();
        }
    clearPalettes();
    bool proceed = true;
    emit progress(0, P + S, proceed);
    if (!proceed) return false;
    const bool keepAlpha = Sff_KeepsPaletteAlpha(version_);
    uint done = 0;
    for (quint32 i = 0; i < P; ++i) {
        const SffPaletteNode &node = tables.palettes[i];
        QSpritePalette *p = new QSpritePalette(this);
        p->group = node.group;
        p->number = node.number;
        p->count = std::min<quint16>(node.colourCount, 256);
        if (node.length != 0) {
            p->block = new QSpriteColorBlock;
            const QByteArray colours =
                r.bytes(qint64(ldata) + node.offset, std::min<quint32>(node.length, 1024));
            std::memcpy(&p->block->pal, colours.constData(), size_t(colours.size()));
            // A file of a version without palette alpha (2.00): colour 0 is the transparent one, the
            // others opaque. The alpha bytes of one with it (2.01) are kept as they stand, so an
            // archive opened and saved again keeps them.
            if (!keepAlpha)
                for (int c = 0; c < 256; ++c)
                    p->block->pal[c].alpha = c == 0 ? 0 : 255;
        } else if (node.linked < i) {
            p->shareBlock(palettes_.list.at(int(node.linked))->block);
        }
        palettes_.beginInsert(palettes_.list.size());
        palettes_.list.append(p);
        palettes_.endInsert();
        proceed = true;
        emit progress(++done, P + S, proceed);
        if (!proceed) return false;
    }
    while (!fromFiles.list.isEmpty()) {
        QSpritePalette *p = fromFiles.list.takeFirst();
        bool held = false;
        for (quint32 i = 0; i < P && !held; ++i)
            held = palettes_.list.at(int(i))->group == p->group &&
                   palettes_.list.at(int(i))->number == p->number;
        if (held) {
            delete p;
            continue;
        }
        palettes_.beginInsert(palettes_.list.size());
        palettes_.list.append(p);
        palettes_.endInsert();
    }
    for (quint32 k = 0; k < S; ++k) {
        const SffSpriteNode &node = tables.sprites[k];
        QSprite *s = new QSprite(this);
        s->group = node.group;
        s->number = node.number;
        s->axisX = node.axisX;
        s->axisY = node.axisY;
        s->flags_ = node.flags;
        const quint16 width = node.width, height = node.height;
        const quint8 code = node.format, depth = node.depth;
        sprites.append(s);
        if (depth <= 8) {
            if (node.palette < P)
                s->palette_ = palettes_.list.at(node.palette);
            else
                loadError(QSprites::tr("%1: %2: Sprite incorrectly linked to the palette index %3")
                              .arg(name)
                              .arg(spriteName(s->group, s->number, int(k)))
                              .arg(node.palette));
        }
        if (node.length != 0) {
            const QImage::Format format = imageFormatForDepth(depth);
            const int id = filterForCode(code);
            const qint64 base = (s->flags_ & 1) ? tdata : ldata;
            const qint64 from = base + qint64(node.offset), to = from + qint64(node.length);
            if (id < 0 || code == 1 || format == QImage::Format_Invalid || width == 0 || height == 0) {
                loadError(QSprites::tr("%1: %2: Sprite compression %3 with colour depth %4 not supported")
                              .arg(name)
                              .arg(spriteName(s->group, s->number, int(k)))
                              .arg(code)
                              .arg(depth));
            } else if (to > r.size && from < r.size) {
                // a record cut by the end of the file is damage, not a picture of fewer bytes
                loadError(
                    QSprites::tr("%1: %2: The sprite's data runs from byte %3 to byte %4, past the end of "
                                 "the file (%5 bytes)")
                        .arg(name)
                        .arg(spriteName(s->group, s->number, int(k)))
                        .arg(from)
                        .arg(to)
                        .arg(r.size));
            } else {
                // the record starts with the u32 decoded size, which the cache does not need
                QByteArray bytes =
                    node.length >= 4 ? r.bytes(from + 4, qint64(node.length) - 4) : QByteArray();
                const int bpp = imageFormatDepth(format) / 8;
                const quint64 announced = quint64(width) * height * quint64(bpp);
                if (code == 0) bytes = rawToScanLines(bytes, width, height, format);
                if (bytes.isEmpty()) {
                    loadError(QSprites::tr("%1: %2: Sprite data lies outside the file")
                                  .arg(name)
                                  .arg(spriteName(s->group, s->number, int(k))));
                } else if (code != 0 && !Codec_PlausibleSize(code, size_t(bytes.size()) + 4, announced)) {
                    // no codec expands a byte into more than a fixed number of pixels: a
                    // larger picture is damage, refused before anything of its size is made
                    loadError(QSprites::tr(
                                  "%1: %2: The sprite's %3 x %4 pixels can't come from its %5 bytes of data")
                                  .arg(name)
                                  .arg(spriteName(s->group, s->number, int(k)))
                                  .arg(width)
                                  .arg(height)
                                  .arg(bytes.size()));
                } else {
                    QSpriteImageRecord *rec = new QSpriteImageRecord;
                    rec->cache = &cache;
                    rec->info.width = width;
                    rec->info.height = height;
                    rec->info.format = quint32(format);
                    rec->entry = cache.store(bytes, id, rec->param(), 0);
                    s->record = rec;
                }
            }
        } else if (node.linked < k) {
            s->shareRecord(sprites.at(int(node.linked))->record);
        } else {
            loadError(QSprites::tr("%1: %2: Sprite incorrectly linked to sprite #%3")
                          .arg(name)
                          .arg(spriteName(s->group, s->number, int(k)))
                          .arg(node.linked + 1));
        }
        proceed = true;
        emit progress(++done, P + S, proceed);
        if (!proceed) return false;
    }
    if (!sprites.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, sprites.size() - 1);
        endInsertRows();
    }
    return true;
}

namespace {

// The records of the sharing pass by a 64-bit key of their contents: a table of the first record
// of each key (open addressing, at most half full) and, per record number, the next record of
// the same key. Each record is added to one table at most once. Flat arrays: the pass looks a key
// up for every sprite, and a table of lists would allocate and chase a list for each.
class RecordChains {
  public:
    explicit RecordChains(int records) : next_(size_t(std::max(records, 1)), -1) {
        size_t capacity = 16;
        while (capacity < 2 * next_.size())
            capacity *= 2;
        slots_.assign(capacity, Slot{0, -1});
        mask_ = capacity - 1;
    }
    void add(quint64 key, int n) {
        if (size_t(n) >= next_.size()) next_.resize(size_t(n) + 1, -1);
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot &s = find(key);
        if (s.first < 0) {
            s.key = key;
            ++used_;
        }
        next_[size_t(n)] = s.first;
        s.first = n;
    }
    // the records of key, the latest added first; -1 ends them
    int first(quint64 key) const {
        for (size_t j = mix(key) & mask_;; j = (j + 1) & mask_) {
            const Slot &s = slots_[j];
            if (s.first < 0) return -1;
            if (s.key == key) return s.first;
        }
    }
    int next(int n) const { return next_[size_t(n)]; }

  private:
    struct Slot {
        quint64 key;
        int first; // -1: empty
    };
    static size_t mix(quint64 key) { return size_t((key * 0x9E3779B97F4A7C15ULL) >> 29); }
    Slot &find(quint64 key) {
        for (size_t j = mix(key) & mask_;; j = (j + 1) & mask_) {
            Slot &s = slots_[j];
            if (s.first < 0 || s.key == key) return s;
        }
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, Slot{0, -1});
        mask_ = slots_.size() - 1;
        for (const Slot &s : old)
            if (s.first >= 0) find(s.key) = s;
    }
    std::vector<Slot> slots_;
    std::vector<int> next_;
    size_t mask_ = 0, used_ = 0;
};

} // namespace

// Each sprite takes the record of the nearest earlier sprite whose picture is the
// same: the same size and format and, for two records kept in one encoding, the
// same stored bytes; for records of different encodings, the same decoded pixels
// (never nothing). Records are found through hashes of their contents instead of
// by comparing with every earlier sprite, so the pass is linear in the sprites,
// and only the pictures of a size that occurs in more than one encoding are
// decoded (their CRCs stay in the cache entries).
void QSprites::sharingPass() {
    // every record met, by a dense number: the latest sprite passed that holds it
    // (-1 while none does) and the hash of its filter id and stored bytes
    struct Met {
        QSpriteImageRecord *record;
        int lastHolder;
        uint stored;
        bool hashed;
    };
    QVector<Met> met;
    met.reserve(sprites.size());
    struct Shape {
        QVector<int> held;         // the records with a holder among the sprites passed
        quint32 formats = 0;       // bit per filter id of those records
        bool decodedIndex = false; // two encodings met: their pixels are indexed by CRC
    };
    QHash<quint64, Shape> shapes; // by size and image format
    // records with holders by stored bytes, and by decoded pixels where encodings meet;
    // the keys mix in the shape, candidates are checked whole
    RecordChains byStored(sprites.size()), byDecoded(sprites.size());
    QVector<QStreamCacheEntry *> released;

    // the records' numbers are kept in the records while the pass runs (a table by address
    // would be looked up at random for every sprite)
    auto numberOf = [&](QSpriteImageRecord *r) {
        if (r->passNumber < 0) {
            r->passNumber = met.size();
            met.append(Met{r, -1, 0, false});
        }
        return r->passNumber;
    };
    auto storedKey = [&](int n, uint shape) {
        Met &m = met[n];
        if (!m.hashed) {
            m.stored = qHash(cache.readRaw(m.record->entry), uint(cache.format(m.record->entry)));
            m.hashed = true;
        }
        return (quint64(shape) << 32) | m.stored;
    };
    auto decodedKey = [&](QStreamCacheEntry *e, quint64 shapeKey) {
        return cache.crc(e) ^ (shapeKey * 0x9E3779B97F4A7C15ULL);
    };
    auto sameShape = [](const QSpriteImageRecord *a, const QSpriteImageRecord *b) {
        return a->info.width == b->info.width && a->info.height == b->info.height &&
               a->info.format == b->info.format;
    };

    for (int i = 0; i < sprites.size(); ++i) {
        QSprite *s = sprites.at(i);
        QSpriteImageRecord *own = s->record;
        if (!own || !own->entry) continue; // a record without data equals no other
        const quint64 shapeKey =
            (quint64(own->info.width) << 48) | (quint64(own->info.height) << 32) | own->info.format;
        const uint shapeHash = qHash(shapeKey);
        Shape &shape = shapes[shapeKey];
        const int ownNumber = numberOf(own);
        const int id = cache.format(own->entry);
        int best = -1, bestAt = -1;
        if (!shape.held.isEmpty()) {
            QByteArray stored;
            for (int n = byStored.first(storedKey(ownNumber, shapeHash)); n >= 0; n = byStored.next(n)) {
                const Met &m = met.at(n);
                if (n == ownNumber || m.lastHolder <= bestAt || cache.format(m.record->entry) != id ||
                    !sameShape(m.record, own))
                    continue;
                if (stored.isNull()) stored = cache.readRaw(own->entry);
                if (cache.readRaw(m.record->entry) == stored) best = n, bestAt = m.lastHolder;
            }
            if (shape.formats & ~(1u << (id & 31))) {
                if (!shape.decodedIndex) {
                    for (int n : qAsConst(shape.held))
                        byDecoded.add(decodedKey(met.at(n).record->entry, shapeKey), n);
                    shape.decodedIndex = true;
                }
                const QByteArray pixels = cache.read(own->entry);
                if (own->entry->crc == 0) own->entry->crc = QStreamCache::crc64(pixels);
                if (!pixels.isEmpty())
                    for (int n = byDecoded.first(decodedKey(own->entry, shapeKey)); n >= 0;
                         n = byDecoded.next(n)) {
                        const Met &m = met.at(n);
                        if (n == ownNumber || m.lastHolder <= bestAt || cache.format(m.record->entry) == id ||
                            !sameShape(m.record, own))
                            continue;
                        if (cache.read(m.record->entry) == pixels) best = n, bestAt = m.lastHolder;
                    }
            }
        }
        int now = ownNumber;
        if (best >= 0) {
            if (own->references == 1) {
                // freed by the change: its entry goes back to the cache with the others at the end
                released.append(own->entry);
                own->entry = nullptr;
                met[ownNumber].record = nullptr; // freed by the change below
            }
            s->shareRecord(met.at(best).record);
            now = best;
        }
        Met &m = met[now];
        if (m.lastHolder < 0) {
            shape.held.append(now);
            shape.formats |= 1u << (cache.format(m.record->entry) & 31);
            byStored.add(storedKey(now, shapeHash), now);
            if (shape.decodedIndex) byDecoded.add(decodedKey(m.record->entry, shapeKey), now);
        }
        met[now].lastHolder = i;
    }
    for (const Met &m : qAsConst(met))
        if (m.record) m.record->passNumber = -1;
    cache.release(released);
}

// --- writing ------------------------------------------------------------------------

bool QSprites::toFile(const QString &path, quint32 version, bool asCopy) {
    return write(path, version, asCopy, nullptr);
}

bool QSprites::write(const QString &path, quint32 version, bool asCopy, QString *why) {
    struct Reason {
        QString *outer;
        explicit Reason(QString *to) : outer(saveReason) { saveReason = to; }
        ~Reason() { saveReason = outer; }
    } reason(why);
    if (version != 0) version_ = version;
    if (!validateForSave(!project || projectKind() == QProjectType::Character)) return false;
    if (!numbersFit(version_)) return false;
    QKitSaveFile file(path);
    QString refused;
    if (!openSaveFile(file, QIODevice::WriteOnly, &refused)) {
        saveError(QSprites::tr("The archive was not written.\n%1").arg(refused));
        return false;
    }
    bool proceed = true;
    emit progress(0, uint(sprites.size() + palettes_.list.size()), proceed);
    bool ok = proceed && (Sff_Body(version_) == 1 ? writeV1(file, proceed) : writeV2(file, asCopy, proceed));
    if (!ok) {
        file.cancelWriting(); // the archive that was there stays as it was
        return false;
    }
    QString failure;
    if (!commitWhole(file, &failure)) {
        saveError(QSprites::tr("An error occurred when writing the file %1.\n%2").arg(path, failure));
        return false;
    }
    if (!asCopy) {
        // a copy (backup, engine test run) leaves the document's name and state alone
        fileName_ = path;
        modified = false;
        undoStack_.setClean();
    }
    if (!inChange) {
        emitChanged();
        check();
    }
    return true;
}

static bool writeAll(QKitSaveFile &file, const char *bytes, qint64 size, const QString &path) {
    if (!writeWhole(file, bytes, size)) {
        saveError(
            QSprites::tr("An error occurred when writing the file %1.\n%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
static bool writeAll(QKitSaveFile &file, const QByteArray &bytes, const QString &path) {
    return writeAll(file, bytes.constData(), bytes.size(), path);
}
static bool writeAll(QKitSaveFile &file, const std::vector<uint8_t> &bytes, const QString &path) {
    return bytes.empty() ||
           writeAll(file, reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()), path);
}

bool QSprites::numbersFit(quint32 version) const {
    // sprite nodes and subheaders keep groups, numbers and (2.x) palette positions in 16 bits,
    // axes in 16 signed bits; palette nodes their group and number in 16 bits
    auto refuse = [](const QString &why) {
        saveError(QSprites::tr("The archive can't be written in this version.\n%1").arg(why));
        return false;
    };
    const auto axisFits = [](qint32 v) { return v >= -32768 && v <= 32767; };
    QHash<const QSpritePalette *, int> positions;
    const QList<QSpritePalette *> written = archivePalettes();
    if (Sff_Body(version) != 1)
        for (int i = 0; i < written.size(); ++i) {
            const QSpritePalette *p = written.at(i);
            positions.insert(p, i);
            if (p->group > 65535 || p->number > 65535)
                return refuse(
                    QSprites::tr("The palette %1 has the group %2 and index %3: the archive keeps them "
                                 "from 0 to 65535.")
                        .arg(i)
                        .arg(p->group)
                        .arg(p->number));
        }
    for (int i = 0; i < sprites.size(); ++i) {
        const QSprite *s = sprites.at(i);
        if (s->group > 65535 || s->number > 65535)
            return refuse(QSprites::tr("The %1 has the group %2 and index %3: the archive keeps them from "
                                       "0 to 65535.")
                              .arg(spriteName(s->group, s->number, i))
                              .arg(s->group)
                              .arg(s->number));
        if (!axisFits(s->axisX) || !axisFits(s->axisY))
            return refuse(QSprites::tr("The %1 has the axis %2, %3: the archive keeps it from -32768 to "
                                       "32767.")
                              .arg(spriteName(s->group, s->number, i))
                              .arg(s->axisX)
                              .arg(s->axisY));
        const int palette = s->palette_ ? positions.value(s->palette_, -1) : -1;
        if (palette > 65535)
            return refuse(QSprites::tr("The %1 uses the palette %2: the archive's sprites name at most "
                                       "the palettes 0 to 65535.")
                              .arg(spriteName(s->group, s->number, i))
                              .arg(palette));
    }
    return true;
}

bool QSprites::writeV1(QKitSaveFile &file, bool &proceed) {
    Writer w;
    w.out.append(kSffSignature, sizeof kSffSignature);
    w.u32(version_);
    w.u32(groupCount());
    w.u32(quint32(sprites.size()));
    w.u32(512);
    w.u32(32);
    w.u8(0);
    w.zeros(3);
    w.field(commentText(), 476);
    const uint P = uint(palettes_.list.size());
    // the first sprite of each picture and palette: a later one links to it while the link's 16
    // bits can name it, and holds the picture again past that
    QHash<QPair<const QSpriteImageRecord *, const QSpritePalette *>, int> first;
    for (int i = 0; i < sprites.size(); ++i) {
        const QSprite *s = sprites.at(i);
        int link = -1;
        if (s->record) {
            const int j = first.value(qMakePair(s->record, s->palette_), -1);
            if (j < 0) first.insert(qMakePair(s->record, s->palette_), i);
            if (j >= 0 && j <= 65535) link = j;
        }
        const bool samePalette = i == 0 ? !s->palette_ : s->palette_ == sprites.at(i - 1)->palette_;
        QByteArray pcx;
        if (link < 0 && s->record) {
            QImage img = s->image(QSpriteImagePalette::Default);
            if (img.isNull()) {
                // an empty subfile would read back as a link to the first sprite
                saveError(QSprites::tr("An error occurred when saving the %1.\nIts image data can't be read.")
                              .arg(spriteName(s->group, s->number, i)));
                return false;
            }
            QBuffer buffer(&pcx);
            if (!buffer.open(QIODevice::WriteOnly)) {
                saveError(QSprites::tr("An error occurred when saving the %1.\nCan't create a buffer for "
                                       "the image data.")
                              .arg(spriteName(s->group, s->number, i)));
                return false;
            }
            if (!encodePCX(img, &buffer)) {
                saveError(QSprites::tr("An error occurred when saving the %1.\nCan't create the PCX file.")
                              .arg(spriteName(s->group, s->number, i)));
                return false;
            }
        }
        int length = pcx.size();
        if (length != 0 && samePalette) length = std::max(0, length - 768);
        w.u32(quint32(w.out.size() + 32 + length));
        w.u32(quint32(length));
        w.u16(quint32(quint16(s->axisX)));
        w.u16(quint32(quint16(s->axisY)));
        w.u16(s->group & 0xFFFF);
        w.u16(s->number & 0xFFFF);
        w.u16(link < 0 ? 0 : quint32(link));
        w.u8(samePalette ? 1 : 0);
        w.zeros(13);
        w.out.append(pcx.constData(), length);
        proceed = true;
        emit progress(P + uint(i) + 1, 0, proceed);
        if (!proceed) return false;
    }
    return writeAll(file, w.out, file.fileName());
}

// Every pixel of an indexed image is below 32 (the only images LZ5 keeps whole).
static bool fitsFiveBits(const QImage &img) {
    for (int y = 0; y < img.height(); ++y) {
        const uchar *line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] >= 32) return false;
    }
    return true;
}

// The editor's choices where writers of version-2 archives differ: the compatible version is the
// archive's own, a link node keeps its own shape (format 1) with its offset where its data area
// ends so far, and the header carries the editor's comment.
const Sff2WriteRules kEditorSff2Write = {
    .leastCompatVersion = 0,
    .linkTakesTarget = 0,
    .comment = kComment,
};

QList<QSpritePalette *> QSprites::archivePalettes() const {
    QSet<const QSpritePalette *> given;
    for (const QSprite *s : sprites)
        if (s->palette_) given.insert(s->palette_);
    QList<QSpritePalette *> out;
    for (QSpritePalette *p : palettes_.list)
        if (!p->definitionFile || given.contains(p)) out << p;
    return out;
}

bool QSprites::writeV2(QKitSaveFile &file, bool asCopy, bool &proceed) {
    Sff2Output archive;
    const int S = sprites.size();
    const QString path = file.fileName();
    // Offsets and lengths are 32-bit fields: an archive past 4 GB is refused, not written wrapped.
    auto tooLarge = [&] {
        saveError(QSprites::tr("An error occurred when writing the file %1.\nThe archive would pass 4 GB.")
                      .arg(path));
        return false;
    };
    uint done = 0;
    // The palettes the archive holds: a palette of the definition's files goes in only when a
    // sprite is given it; the others stay the files' (the engine colours the character from
    // them). Each written palette's position among those written is what the sprites name.
    const QList<QSpritePalette *> written = archivePalettes();
    QHash<const QSpritePalette *, int> position;
    for (int i = 0; i < written.size(); ++i)
        position.insert(written.at(i), i);
    // the first palette of each colour block, and of each picture at each depth: what a later one
    // shares (the archive's core writes a link past 65535 as the data it names)
    QHash<const QSpriteColorBlock *, int> firstPalette;
    for (int i = 0; i < written.size(); ++i) {
        const QSpritePalette *p = written.at(i);
        int link = firstPalette.value(p->block, -1);
        if (link < 0) firstPalette.insert(p->block, i);
        SffPaletteNode node = {};
        node.group = quint16(p->group);
        node.number = quint16(p->number);
        node.colourCount = p->count;
        const uint8_t *colours = p->block ? reinterpret_cast<const uint8_t *>(&p->block->pal) : nullptr;
        if (!Sff2_AddPalette(&archive, node, link, colours, kEditorSff2Write)) return tooLarge();
        proceed = true;
        emit progress(++done, 0, proceed);
        if (!proceed) return false;
    }
    QHash<const QSpriteImageRecord *, bool> lz5Choice;
    QHash<QPair<const QSpriteImageRecord *, int>, int> firstSprite;
    QHash<const QSpriteImageRecord *, int> firstDepth; // depth of the first sprite written from each record
    for (int i = 0; i < S; ++i) {
        const QSprite *s = sprites.at(i);
        QSpriteImageRecord *rec = s->record;
        const QImage::Format format = rec ? QImage::Format(rec->info.format) : QImage::Format_Invalid;
        const bool indexed = format == QImage::Format_Indexed8;
        bool lz5 = false;
        if (indexed && s->palette_ && s->palette_->count == 32) {
            auto known = lz5Choice.find(rec);
            if (known != lz5Choice.end()) {
                lz5 = known.value();
            } else {
                // LZ5 keeps five bits a pixel: only images whose pixels all fit use it
                lz5 = cache.format(rec->entry) == 4 || fitsFiveBits(rec->image());
                lz5Choice.insert(rec, lz5);
            }
        }
        const int depth = indexed                           ? (lz5 ? 5 : 8)
                          : format == QImage::Format_RGB32  ? 24
                          : format == QImage::Format_ARGB32 ? 32
                                                            : 8;
        // A link takes the depth of the sprite it points to, and readers give a
        // sprite only a palette whose size fits that depth: link to a sprite with
        // the same picture and the same depth.
        int link = -1;
        if (rec) {
            link = firstSprite.value(qMakePair(static_cast<const QSpriteImageRecord *>(rec), depth), -1);
            if (link < 0)
                firstSprite.insert(qMakePair(static_cast<const QSpriteImageRecord *>(rec), depth), i);
        }
        int code;
        if (link >= 0 || !rec)
            code = 1;
        else if (format == QImage::Format_ARGB32)
            code = 12;
        else if (format == QImage::Format_RGB32)
            code = 11;
        else if (lz5)
            code = 4;
        else
            code = Sff_IndexedCode(version_);
        QByteArray bytes;
        quint32 decodedSize = 0;
        if (code != 1) {
            const int id = filterForCode(code);
            const bool same = cache.format(rec->entry) == id;
            bytes = same ? cache.readRaw(rec->entry) : cache.read(rec->entry);
            if (bytes.isEmpty()) {
                // written as empty, the sprite would read back as a link to the first sprite
                saveError(QSprites::tr("An error occurred when saving the %1.\nIts image data can't be read.")
                              .arg(spriteName(s->group, s->number, i)));
                return false;
            }
            if (!same) {
                QImage img(rec->info.width, rec->info.height, format);
                if (!img.isNull())
                    std::memcpy(img.bits(), bytes.constData(),
                                size_t(std::min<qsizetype>(img.sizeInBytes(), bytes.size())));
                bytes = img.isNull() ? QByteArray()
                        : code == 2  ? encodeRLE8(img)
                        : code == 4  ? encodeLZ5(img, true)
                                     : encodePNG(img);
                if (bytes.isEmpty()) {
                    saveError(QSprites::tr("An error occurred when saving the %1.\nCan't compress the image.")
                                  .arg(spriteName(s->group, s->number, i)));
                    return false;
                }
                // A picture shown at two depths keeps the encoding of its first sprite,
                // so that saving again copies it instead of encoding back and forth.
                if (!asCopy && firstDepth.value(rec, depth) == depth)
                    cache.replace(rec->entry, bytes, id, rec->param());
            }
            if (!firstDepth.contains(rec)) firstDepth.insert(rec, depth);
            const int bpp = indexed ? 1 : format == QImage::Format_RGB32 ? 3 : 4;
            decodedSize = quint32(rec->info.width) * rec->info.height * quint32(bpp);
        }
        SffSpriteNode node = {};
        node.group = quint16(s->group);
        node.number = quint16(s->number);
        node.width = rec ? rec->info.width : 0;
        node.height = rec ? rec->info.height : 0;
        node.axisX = qint16(s->axisX);
        node.axisY = qint16(s->axisY);
        node.format = quint8(code);
        node.depth = quint8(depth);
        node.palette = s->palette_ ? quint16(position.value(s->palette_, 0)) : 0;
        node.flags = s->flags_;
        const uint8_t *data = code != 1 ? reinterpret_cast<const uint8_t *>(bytes.constData()) : nullptr;
        if (!Sff2_AddSprite(&archive, node, link, decodedSize, data, size_t(bytes.size()), kEditorSff2Write))
            return tooLarge();
        proceed = true;
        emit progress(++done, 0, proceed);
        if (!proceed) return false;
    }
    std::vector<uint8_t> head;
    if (!Sff2_WriteHead(archive, version_, kEditorSff2Write, &head)) return tooLarge();
    return writeAll(file, head, path) && writeAll(file, archive.ldata, path) &&
           writeAll(file, archive.tdata, path);
}
