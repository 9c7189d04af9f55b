// Sprite archive document: records, sprites, palettes, list models, single
// edits with their undo steps, group operations and the document checks.
#include "editor/model/qsprites.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <cstring>

#include "editor/model/pcximage.h"
#include "editor/model/qgroupwalk.h"
#include "editor/model/qimageutils.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qtarkomodel.h"

// --- records -----------------------------------------------------------------

QImage QSpriteImageRecord::image() const {
    // The picture is rebuilt from the raw bytes of the cache entry and the size and format kept in
    // `info`. With no entry, no cache, no bytes or a zero side the result is a null QImage, which
    // callers have to test for.
    if (!entry || !cache) return QImage();
    QByteArray data = cache->read(entry);
    if (data.isEmpty() || info.width == 0 || info.height == 0) return QImage();
    QImage img(info.width, info.height, QImage::Format(info.format));
    if (img.isNull()) return QImage();
    const qsizetype need = img.sizeInBytes();
    // QImage pads its rows to four bytes and leaves new pixels unset, so the copy is bounded by
    // the shorter side and the rest is cleared. A 10x4 indexed picture needs 48 bytes: with 40 in
    // the cache, 40 are copied and 8 become zero.
    std::memcpy(img.bits(), data.constData(), size_t(std::min<qsizetype>(need, data.size())));
    if (data.size() < need) std::memset(img.bits() + data.size(), 0, size_t(need - data.size()));
    return img;
}

// Works out the bytes and their checksum, then hands over to the overload below, which takes both
// from callers that already have them.
void QSpriteImageRecord::setImage(const QImage &image) {
    const QByteArray data = imageBytes(image);
    setImage(image, data, QStreamCache::crc64(data));
}

// An entry that exists is replaced in place, so every sprite sharing this record shows the new
// picture. `cache` must be set beforehand, since the first call stores through it.
void QSpriteImageRecord::setImage(const QImage &image, const QByteArray &bytes, quint64 crc) {
    info.width = quint16(image.width());
    info.height = quint16(image.height());
    info.format = quint32(image.format());
    if (entry)
        cache->replace(entry, bytes, 0, 0, crc);
    else
        entry = cache->store(bytes, 0, 0, crc);
}

// The record owns its cache entry and gives it back here, so the cache has to outlive every record
// made on it.
QSpriteImageRecord::~QSpriteImageRecord() {
    if (cache && entry) cache->release(entry);
}

// Each entry starts as opaque black, so that entries a later load leaves alone still have a
// defined colour.
QSpriteColorBlock::QSpriteColorBlock() {
    for (QRGBAColor &c : pal.colors)
        c = QRGBAColor(0, 0, 0, 255);
}

// --- shared records ----------------------------------------------------------------
// The image records of sprites and the colour blocks of palettes: each holder
// counts once in the record's `references`.

// The holder lets go of its record (the last one deletes it) and holds none.
template <class Record> static void letGo(Record *&held) {
    // The code that makes a record assigns it straight to its holder without an increment, so the
    // count has to start at 1 for this arithmetic to hold. From 2 the record stays for the other
    // holder; from 1 it is deleted.
    if (!held) return;
    if (--held->references == 0) delete held;
    held = nullptr;
}

// The holder lets go of its record and shares `other` (may be null).
template <class Record> static void share(Record *&held, Record *other) {
    // Equal pointers, two nulls included, leave the counts untouched. Sharing null is a plain
    // release, which the undo steps use before they build a new record.
    if (other == held) return;
    if (other) ++other->references;
    letGo(held);
    held = other;
}

// The position, counted without `item`, of the first other item of the list
// that holds the same record; -1 when none does (or `item` holds none).
template <class Item, class Record>
static int sharingPosition(const QList<Item *> &list, const Item *item, Record *Item::*held) {
    // The item itself is skipped in the count, so the answer is a position in the list as it
    // stands before the item is inserted or after it is removed. In A, B, C, D with C and D
    // sharing, C gets 2, although D stands at row 3.
    if (!item || !(item->*held)) return -1;
    int position = 0;
    for (const Item *other : list) {
        if (other == item) continue;
        if (other->*held == item->*held) return position;
        ++position;
    }
    return -1;
}

// Where the item found at `sharing` (not -1) by sharingPosition for the item
// at `own` stands in the list.
static uint sharingListPosition(int sharing, uint own) {
    // Positions from the item's own onward move up by one once it is counted again: with `own` 2,
    // sharing 2 becomes row 3, while sharing 0 stays row 0.
    return uint(sharing < int(own) ? sharing : sharing + 1);
}

// The organizer's text of a row of the sprite or palette list: "group, number".
template <class Item> static QVariant rowText(const QList<Item *> &list, const QModelIndex &index, int role) {
    // Roles other than the display text get an empty QVariant, so views fall back on their
    // defaults for them.
    if (!index.isValid() || index.row() < 0 || index.row() >= list.size() || role != Qt::DisplayRole)
        return QVariant();
    const Item *item = list.at(index.row());
    return QStringLiteral("%1, %2").arg(item->itemGroup()).arg(item->itemIndex());
}

// --- QSprite -------------------------------------------------------------------

QSprite::QSprite(QSprites *owner) : owner(owner) {}
// Only the image record is counted. `palette_` is a plain pointer to a palette of the document and
// is not released here.
QSprite::~QSprite() {
    letGo(record);
}

void QSprite::shareRecord(QSpriteImageRecord *other) {
    share(record, other);
}

// A linear search by pointer, -1 when the sprite is not in the list. The setters below cast the
// result to uint for their undo steps, so they may only be called on a sprite that the document
// already lists.
int QSprite::index() const {
    return owner->sprites.indexOf(const_cast<QSprite *>(this));
}

// The step is recorded before the field changes, because QSpriteInfo::of reads the values that
// undo has to bring back. Swapping these lines would record the new group and leave undo without
// effect. The other setters keep the same order.
void QSprite::setItemGroup(quint32 g) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    group = g;
    owner->notify();
    // The row's text shows group and number, so views have to be told; the axis and flag setters
    // change nothing in that text and leave this out.
    owner->updateRow(this);
}

void QSprite::setItemIndex(quint32 n) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    number = n;
    owner->notify();
    owner->updateRow(this);
}

// Group and number change under one undo step, where calling the two setters above would push two.
void QSprite::setSubItem(const QSubItem &item) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    group = item.group;
    number = item.number;
    owner->notify();
    owner->updateRow(this);
}

void QSprite::setOffsetX(int x) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    axisX = x;
    owner->notify();
}

void QSprite::setOffsetY(int y) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    axisY = y;
    owner->notify();
}

void QSprite::setAxis(const QPoint &axis) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    axisX = axis.x();
    axisY = axis.y();
    owner->notify();
}

void QSprite::setFlag(QSpriteFlag flag, bool on) {
    owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    // The bit is cleared first and set again only if asked for, so repeated calls with the same
    // value change nothing. Flags 5 with flag 1 give 4 when off and 5 when on.
    flags_ = quint16(flags_ & ~quint16(flag));
    if (on) flags_ = quint16(flags_ | quint16(flag));
    owner->notify();
}

// Undo steps call this from their own apply, while `recordUndo` is false; without the test a step
// would push another step onto the stack that is just running it.
void QSprite::setPalette(QSpritePalette *p) {
    if (owner->recordUndo) owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    palette_ = p;
    owner->notify();
}

void QSprite::setInfo(const QSubItem &item, const QPoint &axis, QSpritePalette *p, quint16 f) {
    if (owner->recordUndo) owner->record(new SpriteChangeInfo(owner, uint(index()), QSpriteInfo::of(this)));
    group = item.group;
    number = item.number;
    axisX = axis.x();
    axisY = axis.y();
    palette_ = p;
    flags_ = f;
    owner->notify();
}

QImage QSprite::image(int mode) const {
    QImage img;
    if (record) img = record->image();
    // Only indexed pictures take colours from a palette. A true-colour picture is returned as
    // stored, whatever the mode.
    if (!record || img.format() != QImage::Format_Indexed8) return img;
    const QSpritePalette *p = palette_;
    // Remapping goes by the palette's group and number: the map names a target pair, and the first
    // palette in the list with that pair lends its colours. If the map has no entry or the target
    // is not in the list, the sprite's own palette stays.
    if (mode == int(QSpriteImagePalette::Remapped) && p) {
        QSubItem dst;
        if (owner->remap_.remap(QSubItem(p->itemGroup(), p->itemIndex()), dst)) {
            int k = owner->findPalette(0, dst.group, dst.number);
            if (k >= 0) p = owner->paletteAt(uint(k));
        }
    }
    if (mode == int(QSpriteImagePalette::Default) || mode == int(QSpriteImagePalette::Remapped)) {
        QVector<QRgb> table = p ? p->colors() : QVector<QRgb>();
        // Without a palette, or with one that has no colours, 256 fully transparent entries stand
        // in, so every pixel index still has a place in the table.
        if (table.isEmpty()) table = QVector<QRgb>(256, 0u);
        img.setColorTable(table);
    }
    return img;
}

bool QSprite::saveAligned(const QString &path, const QPoint &origin, const QPoint &extent,
                          QString *why) const {
    // `origin` is the point of the canvas on which the sprite's axis comes to lie, so pictures
    // saved with the same two values line up. Origin (50,100) and extent (60,20) give a 110x120
    // canvas; a sprite with axis (20,90) starts at column 30, row 10. groupBounds yields values in
    // this form.
    QImage img = image(QSpriteImagePalette::Remapped);
    const int w = origin.x() + extent.x(), h = origin.y() + extent.y();
    QImage canvas;
    if (!img.isNull() && w > 0 && h > 0) canvas = QImage(w, h, img.format());
    // A missing picture or an empty canvas still goes through saveImage, so the result and the
    // reason come from the same place as for any other save.
    if (canvas.isNull()) return saveImage(path, canvas, why);
    canvas.fill(0);
    // The rows are copied as indices, so the canvas needs the same colour table for them to mean
    // the same colours.
    if (img.format() == QImage::Format_Indexed8) canvas.setColorTable(img.colorTable());
    const int bpp = img.depth() / 8;
    for (int r = 0; r < img.height(); ++r) {
        int y = origin.y() - axisY + r;
        int x = origin.x() - axisX;
        if (y < 0 || y >= h) continue;
        // clip the row to the canvas so that a sprite outside the bounds cannot write past it
        int from = std::max(0, -x), to = std::min(img.width(), w - x);
        // With x at -5 and a picture 30 wide on a canvas 110 wide, `from` is 5 and `to` is 30: 25
        // pixels land at column 0. A picture wholly to one side gives `to` no greater than `from`,
        // and nothing is copied.
        if (to > from)
            std::memcpy(canvas.scanLine(y) + (x + from) * bpp, img.constScanLine(r) + from * bpp,
                        size_t((to - from) * bpp));
    }
    return saveImage(path, canvas, why);
}

// The copy goes directly behind its original and shares the image record, so no pixels are
// duplicated until one of the two gets a record of its own.
void QSprite::duplicate() {
    const int pos = index() + 1;
    const bool was = owner->recordUndo;
    // Recording is off during the insert, which would otherwise push a step for an empty sprite.
    // The single step pushed further down carries the full contents, so one undo removes the copy
    // and one redo brings it back complete.
    owner->recordUndo = false;
    QSprite *s = owner->insert(uint(pos));
    owner->recordUndo = was;
    s->palette_ = palette_;
    s->group = group;
    s->number = number;
    s->axisX = axisX;
    s->axisY = axisY;
    s->flags_ = flags_;
    s->shareRecord(record);
    auto *step = new SpriteInsert(owner, uint(pos), QSpriteInfo::of(s), image(0));
    // Taken after the record is shared, so that the step finds the original, or an earlier sprite
    // with the same record, and redo shares again instead of storing a second picture.
    step->share = owner->sharingSprite(s);
    owner->record(step);
    owner->notify();
}

int QSprite::prevGroup() const {
    return prevGroupOf(owner->sprites, index());
}
int QSprite::nextGroup() const {
    return nextGroupOf(owner->sprites, index());
}

// --- QSpritePalette --------------------------------------------------------------

QSpritePalette::QSpritePalette(QSprites *owner) : owner(owner) {}
QSpritePalette::~QSpritePalette() {
    letGo(block);
}

void QSpritePalette::shareBlock(QSpriteColorBlock *other) {
    share(block, other);
}

int QSpritePalette::index() const {
    // A linear search by pointer that gives -1 for a palette outside the list; the undo steps turn
    // the result into their position, so the palette has to be listed when they are made.
    return owner->palettes_.list.indexOf(const_cast<QSpritePalette *>(this));
}

void QSpritePalette::setItemGroup(quint32 g) {
    owner->record(new PaletteChangeInfo(owner, this));
    group = g;
    owner->notify();
    owner->palettes_.updateRow(this);
}

void QSpritePalette::setItemIndex(quint32 n) {
    owner->record(new PaletteChangeInfo(owner, this));
    number = n;
    owner->notify();
    owner->palettes_.updateRow(this);
}

void QSpritePalette::setSubItem(const QSubItem &item) {
    // PaletteChangeInfo::apply calls this setter and setColorCount while `recordUndo` is false,
    // hence the test in both.
    if (owner->recordUndo) owner->record(new PaletteChangeInfo(owner, this));
    group = item.group;
    number = item.number;
    owner->notify();
    owner->palettes_.updateRow(this);
}

void QSpritePalette::setColorCount(quint16 n) {
    if (owner->recordUndo) owner->record(new PaletteChangeInfo(owner, this));
    // Counts above 256 are cut to the size of a colour table: 300 becomes 256.
    count = n > 256 ? 256 : n;
    owner->notify();
}

QVector<QRgb> QSpritePalette::colors() const {
    QVector<QRgb> out;
    // An empty vector means that the palette has no block. PaletteChangeColors relies on this to
    // tell a missing block from one with colours.
    if (!block) return out;
    out.reserve(256);
    for (const QRGBAColor &c : block->pal.colors)
        out.append(c.toQRgb());
    return out;
}

bool QSpritePalette::toFile(const QString &path, QString *why) const {
    if (!block) {
        if (why) *why = QSprites::tr("%1 was not written: the palette has no colours").arg(path);
        return false;
    }
    QRGBPalette pal(&block->pal);
    return pal.toFile(path, why);
}

// The file's colours go into the block itself, so palettes that share it change as well. The step
// is therefore made in place: undo writes the old colours back into the same block and leaves the
// sharing as it is.
bool QSpritePalette::fromFile(const QString &path) {
    owner->notify();
    // recorded before a block is made, so that undo takes a new block away again
    owner->record(new PaletteChangeColors(owner, this, true));
    if (!block) block = new QSpriteColorBlock;
    QRGBPalette pal(&block->pal);
    return pal.fromFile(path);
}

int QSpritePalette::prevGroup() const {
    return prevGroupOf(owner->palettes_.list, index());
}
int QSpritePalette::nextGroup() const {
    return nextGroupOf(owner->palettes_.list, index());
}

// --- QPaletteObject ------------------------------------------------------------------

int QPaletteObject::rowCount(const QModelIndex &parent) const {
    // Both list models are flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : list.size();
}

QVariant QPaletteObject::data(const QModelIndex &index, int role) const {
    return rowText(list, index, role);
}

void QPaletteObject::beginChange() {
    // Palette batches use the document's own batch, so sprite and palette edits made within one
    // fall under the same undo macro and the same single signal.
    sprites->beginChange();
}
void QPaletteObject::endChange() {
    sprites->endChange();
}
void QPaletteObject::remove(uint row) {
    sprites->removePalette(row);
}

void QPaletteObject::move(uint from, uint to) {
    if (from == to || from >= uint(list.size()) || to >= uint(list.size())) return;
    // Qt wants the row before which the moved one is to stand, counted before the move, while
    // QList::move takes the final index. Moving row 1 to 3 therefore passes 4; moving row 3 to 1
    // passes 1.
    beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to >= from ? to + 1 : to));
    list.move(int(from), int(to));
    endMoveRows();
    sprites->notify();
}

static bool paletteBefore(const QSpritePalette *a, const QSpritePalette *b) {
    // The unsigned difference is read as signed, so a group of 0xFFFFFFFF counts as -1 and sorts
    // before 0. Groups 1 and 3 give -2, hence true. The order holds as long as the two values lie
    // less than 2^31 apart.
    qint32 d = qint32(a->itemGroup() - b->itemGroup());
    if (d < 0) return true;
    return d == 0 && qint32(a->itemIndex() - b->itemIndex()) < 0;
}

void QPaletteObject::autoOrganize() {
    // An insertion sort: the rows before i are already in order, and row i moves in front of the
    // first one it precedes. Groups 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The comparison is
    // strict, so equal palettes keep their order. Each shift goes through move, which keeps the
    // views in step.
    for (int i = 1; i < list.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (paletteBefore(list.at(i), list.at(j))) {
                move(uint(i), uint(j));
                break;
            }
}

void QPaletteObject::updateRow(QSpritePalette *palette) {
    int row = list.indexOf(palette);
    if (row >= 0) emit dataChanged(index(row), index(row));
}

// --- QSprites -----------------------------------------------------------------------

static QSprites::ProjectTypeResolver projectTypeResolver = nullptr;
// One resolver serves all documents of the process; a later call replaces the earlier one.
void QSprites::setProjectTypeResolver(ProjectTypeResolver resolver) {
    projectTypeResolver = resolver;
}
QProjectType QSprites::projectKind() const {
    // Without a project or a resolver the archive counts as a character's, so check also looks for
    // the sprites a character requires.
    if (!project || !projectTypeResolver) return QProjectType::Character;
    return projectTypeResolver(project);
}

// Built once on first use and shared by all callers, so the returned reference stays valid for the
// rest of the run.
const QProjectFileKind &QSprites::fileKind() {
    static const QProjectFileKind kind = {
        .type = QProjectFileType::SffFile,
        .suffix = "sff",
        .filter = "Sprites (*.sff)",
        .captionText = 72,
        .caption = nullptr,
        .isProject = false,
        .characterOnly = false,
        .many = false,
        .versioned = true,
        .openedKeepsName = true,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QSprites(owner.project, quint32(owner.cacheType), owner.compression,
                                QStreamCache::fastestLevel);
        },
        .editor = "editor_sff",
        .keys = {{"files", "sprite", false},
                 {"files", "spr", false},
                 {"bgdef", "spr", false},
                 {"scenedef", "spr", false},
                 {"def", "file", false}},
        .namedOnce = 1,
        .what = QT_TRANSLATE_NOOP("QProject", "the sprite archive"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "sprites"),
        // the sprite or palette (line 1) at its position, when the message names one
        .messageText =
            [](const QMessage &m, int) {
                if (!m.item.isEmpty()) return QStringLiteral("SFF %1: %2").arg(m.item, m.text);
                QString place;
                if (m.position >= 0)
                    place = QStringLiteral("(%1%2)")
                                .arg(m.line == 1 ? QStringLiteral("palette ") : QString())
                                .arg(m.position + 1);
                return QStringLiteral("SFF%1: %2").arg(place, m.text);
            },
        .makeText = nullptr,
        // a stage names its archive from the game's folder
        .copyKey = "spr",
    };
    return kind;
}

QSprites::QSprites(QProject *project, quint32 cacheMode, bool compress, int level)
    : QProjectFile(project, QProjectFileType::SffFile),
      cache(cacheMode, QStringLiteral("tarkospr"), compress, level), palettes_(this) {
    // Qt accepts a limit only while the stack is empty, so it is set before any step can be
    // pushed. A setting that is absent reads as 0, which Qt takes as no limit.
    undoStack_.setUndoLimit(tarkoModel()->value(QStringLiteral("undo_limit")).toInt());
    check();
}

QSprites::~QSprites() {
    inChange = true; // nobody listens any more
    // Sprites and palettes are cleared here and not left to member destruction, because the image
    // records give their entries back to `cache`, which has to exist at that point.
    clear();
    clearPalettes();
    QStreamCache::purgeFreeEntries();
}

// One memory cache holds the undo pictures of all open documents, uncompressed. Being a function
// static, it is created on first use and lasts beyond any single document.
QStreamCache *QSprites::undoCache() {
    static QStreamCache cache(QStreamCache::Memory, QStringLiteral("sprUndo"), false);
    return &cache;
}

QSpriteImageRecord *QSprites::newRecord(const QImage &image) {
    QSpriteImageRecord *r = new QSpriteImageRecord;
    // The cache has to be set before setImage, which stores through it. The caller assigns the
    // result directly to a sprite's `record`; passing it to shareRecord would count it twice.
    r->cache = &cache;
    r->setImage(image);
    return r;
}

QSpriteImageRecord *QSprites::newRecord(const QImage &image, const QByteArray &bytes, quint64 crc) {
    QSpriteImageRecord *r = new QSpriteImageRecord;
    r->cache = &cache;
    r->setImage(image, bytes, crc);
    return r;
}

int QSprites::sharingSprite(const QSprite *sprite) const {
    return sharingPosition(sprites, sprite, &QSprite::record);
}

int QSprites::sharingPalette(const QSpritePalette *palette) const {
    return sharingPosition(palettes_.list, palette, &QSpritePalette::block);
}

QSpritePalette *QSprites::restorePalette(uint position, const QRGBPal &pal, quint32 group, quint32 number,
                                         quint16 count, bool hasColors, int share, bool fromDefinition) {
    QSpritePalette *p = new QSpritePalette(this);
    p->definitionFile = fromDefinition;
    p->group = group;
    p->number = number;
    p->count = count > 256 ? 256 : count;
    // `share` counts positions without the new palette, so it is looked up before the insertion
    // below shifts the rows.
    QSpritePalette *owner = share >= 0 ? paletteAt(uint(share)) : nullptr;
    // A shared block takes precedence over the colours passed in `pal`. With neither, the palette
    // is restored without a block, as it was.
    if (owner && owner->block) {
        p->shareBlock(owner->block);
    } else if (hasColors) {
        p->block = new QSpriteColorBlock;
        p->block->pal = pal;
    }
    // A position past the end is clamped, so that the palette is appended.
    if (position > uint(palettes_.list.size())) position = uint(palettes_.list.size());
    palettes_.beginInsert(int(position));
    palettes_.list.insert(int(position), p);
    palettes_.endInsert();
    notify();
    return p;
}

// Every edit ends here. The document is marked as changed at once, but within a batch the signal
// and the full check are held back until endChange sends them a single time.
void QSprites::notify() {
    modified = true;
    if (!inChange) {
        emitChanged();
        check();
    }
}

void QSprites::record(SpriteUndoCommand *command) {
    // The stack takes ownership of the command, drops any steps that had been undone, and calls
    // the command's redo at once; see SpriteUndoCommand::redo for how that first call is treated.
    undoStack_.push(command);
}

// `start` lets a caller go on behind an earlier hit, with find(hit + 1, ...), to walk through all
// sprites of the same group and number. A negative start finds nothing.
int QSprites::find(int start, quint32 group, quint32 index) const {
    if (start < 0) return -1;
    for (int i = start; i < sprites.size(); ++i)
        if (sprites.at(i)->group == group && sprites.at(i)->number == index) return i;
    return -1;
}

QSpritePalette *QSprites::colorPalette(quint32 n) const {
    QSpritePalette *held = nullptr;
    // A palette of group 1 that comes from a definition file wins wherever it stands in the list.
    // Only for archives of body 1 does the first other match serve as a substitute; for the rest
    // the result is null.
    for (QSpritePalette *p : palettes_.list) {
        if (p->group != 1 || p->number != n) continue;
        if (p->definitionFile) return p;
        if (!held && Sff_Body(version_) == 1) held = p;
    }
    return held;
}

int QSprites::findPalette(int start, quint32 group, quint32 index) const {
    if (start < 0) return -1;
    for (int i = start; i < palettes_.list.size(); ++i)
        if (palettes_.list.at(i)->group == group && palettes_.list.at(i)->number == index) return i;
    return -1;
}

QSprite *QSprites::add() {
    QSprite *s = new QSprite(this);
    // The position is the size before the append: with five sprites it is 5, the very row that
    // undo has to remove. Info and image are empty, since redo recreates an empty sprite.
    if (recordUndo) record(new SpriteInsert(this, uint(sprites.size()), QSpriteInfo(), QImage()));
    beginInsertRows(QModelIndex(), sprites.size(), sprites.size());
    sprites.append(s);
    endInsertRows();
    notify();
    return s;
}

QSprite *QSprites::insert(uint position) {
    // A position at or past the end is left to add, which records its own step, so either way
    // exactly one is pushed.
    if (position >= uint(sprites.size())) return add();
    QSprite *s = new QSprite(this);
    beginInsertRows(QModelIndex(), int(position), int(position));
    sprites.insert(int(position), s);
    endInsertRows();
    if (recordUndo) record(new SpriteInsert(this, position, QSpriteInfo(), QImage()));
    notify();
    return s;
}

void QSprites::remove(uint position) {
    if (position >= uint(sprites.size())) return;
    QSprite *s = sprites.at(int(position));
    // Everything the step needs is read while the sprite is still listed and alive. The share
    // position leaves the sprite out of the count, so it already fits the list as it will be when
    // undo puts the sprite back.
    if (recordUndo) {
        auto *step = new SpriteRemove(this, position, QSpriteInfo::of(s), s->image(0));
        step->share = sharingSprite(s);
        record(step);
    }
    // The row leaves the list before the sprite is deleted, so that a view answering the signal
    // can't reach a deleted object.
    beginRemoveRows(QModelIndex(), int(position), int(position));
    sprites.removeAt(int(position));
    endRemoveRows();
    delete s;
    notify();
}

void QSprites::move(uint from, uint to) {
    if (from == to || from >= uint(sprites.size()) || to >= uint(sprites.size())) return;
    beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to >= from ? to + 1 : to));
    sprites.move(int(from), int(to));
    endMoveRows();
    if (recordUndo) record(new SpriteMove(this, from, to));
    notify();
}

void QSprites::groupBounds(bool all, quint32 group, int first, int last, QPoint &maxAxis,
                           QPoint &maxExtent) const {
    // Both maxima start at 0, so neither can turn negative. A 40x60 sprite with axis (10,50) and a
    // 30x30 one with axis (25,5) give an axis of (25,50) and an extent of (30,25): together a
    // 55x75 canvas that holds both.
    maxAxis = QPoint(0, 0);
    maxExtent = QPoint(0, 0);
    for (const QSprite *s : sprites) {
        // The number range includes both ends and is compared as signed values. A sprite without a
        // picture counts as 0x0 but still contributes its axis.
        if (!all && !(s->group == group && qint32(s->number) >= first && qint32(s->number) <= last)) continue;
        const int w = s->record ? s->record->info.width : 0, h = s->record ? s->record->info.height : 0;
        maxAxis.setX(std::max(maxAxis.x(), s->axisX));
        maxAxis.setY(std::max(maxAxis.y(), s->axisY));
        maxExtent.setX(std::max(maxExtent.x(), w - s->axisX));
        maxExtent.setY(std::max(maxExtent.y(), h - s->axisY));
    }
}

void QSprites::copy() {
    QSprite *s = at(uint(current));
    if (!s || !QGuiApplication::instance()) return;
    QImage img = s->image(QSpriteImagePalette::Default);
    // The clipboard carries only an image, so group, number, axis and flags travel as text entries
    // inside it.
    img.setText(QStringLiteral("group"), QString::number(s->group));
    img.setText(QStringLiteral("index"), QString::number(s->number));
    img.setText(QStringLiteral("xaxis"), QString::number(s->axisX));
    img.setText(QStringLiteral("yaxis"), QString::number(s->axisY));
    img.setText(QStringLiteral("flags"), QString::number(s->flags_));
    QGuiApplication::clipboard()->setImage(img);
}

void QSprites::updateRow(QSprite *sprite) {
    int row = sprites.indexOf(sprite);
    if (row >= 0) emit dataChanged(index(row), index(row));
}

int QSprites::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : sprites.size();
}

QVariant QSprites::data(const QModelIndex &index, int role) const {
    return rowText(sprites, index, role);
}

// --- batches and group operations -----------------------------------------------------

void QSprites::beginChange() {
    // The macro turns all steps until endChange into one undo entry. `inChange` is a flag and not
    // a counter, so these pairs must not be nested: an inner endChange would let signals through
    // again too early.
    undoStack_.beginMacro(QString());
    inChange = true;
}

void QSprites::endChange() {
    inChange = false;
    undoStack_.endMacro();
    emitChanged();
    check();
}

// The steps call notify, which sets `modified` to true even when undo returns to the saved state.
// followHistory therefore has to run after them to settle the flag.
void QSprites::undo() {
    undoStack_.undo();
    followHistory();
}

void QSprites::redo() {
    undoStack_.redo();
    followHistory();
}

void QSprites::followHistory() {
    // Back at the state last loaded or saved, the archive is as its file holds it.
    modified = !undoStack_.isClean();
    if (!inChange) {
        emitChanged();
        check();
    }
}

void QSprites::removeGroup(quint32 group, bool all, int first, int last) {
    undoStack_.beginMacro(QStringLiteral("removeGroup"));
    // Running from the end keeps the rows still to be visited in place: removing row 4 leaves rows
    // 0 to 3 where they were.
    for (int i = sprites.size() - 1; i >= 0; --i) {
        QSprite *s = sprites.at(i);
        if (s->group == group && (all || (qint32(s->number) >= first && qint32(s->number) <= last)))
            remove(uint(i));
    }
    undoStack_.endMacro();
    notify();
}

void QSprites::renameGroup(quint32 group, quint32 newGroup, bool all, int first, int last) {
    undoStack_.beginMacro(QStringLiteral("renameGroup"));
    for (int i = sprites.size() - 1; i >= 0; --i) {
        QSprite *s = sprites.at(i);
        if (s->group == group && (all || (qint32(s->number) >= first && qint32(s->number) <= last))) {
            // The step takes the old group first. The field is then written directly and not
            // through setItemGroup, so that the costly notify runs once at the end and not for
            // each sprite.
            record(new SpriteChangeInfo(this, uint(i), QSpriteInfo::of(s)));
            s->group = newGroup;
        }
    }
    undoStack_.endMacro();
    notify();
}

static bool byGroupThenIndex(const QSprite *a, const QSprite *b) {
    qint32 d = qint32(a->itemGroup() - b->itemGroup());
    if (d < 0) return true;
    return d == 0 && qint32(a->itemIndex() - b->itemIndex()) < 0;
}

// Sprite a goes before sprite b in a 1.01 archive: group 9000 first, then the
// sprites of the character palette, then the others clustered by palette.
static bool beforeV1(const QSprite *a, const QSprite *b) {
    // Sprites without a palette come last. So 200,0 with a palette of group 2, 5,0 without one,
    // 0,0 with palette 1,1 and 9000,1 end up as 9000,1; 0,0; 200,0; 5,0. Within group 9000 only
    // the number decides.
    const bool a9 = a->itemGroup() == 9000, b9 = b->itemGroup() == 9000;
    if (a9) return !b9 || qint32(a->itemIndex() - b->itemIndex()) < 0;
    if (b9) return false;
    if (!a->palette()) return false;
    if (!b->palette()) return true;
    const bool a1 = a->palette()->itemGroup() == 1, b1 = b->palette()->itemGroup() == 1;
    if (a1) return !b1 || byGroupThenIndex(a, b);
    if (b1) return false;
    if (a->palette() == b->palette()) return byGroupThenIndex(a, b);
    // different palettes, neither the character's: by their places in the palette list
    return a->palette()->index() < b->palette()->index();
}

void QSprites::autoOrganize() {
    // The same insertion sort as for palettes, with the order chosen by the version's body. Each
    // move records its own step, and the macro lets one undo restore the former order.
    undoStack_.beginMacro(QStringLiteral("autoOrganize"));
    for (int i = 1; i < sprites.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            const QSprite *a = sprites.at(i), *b = sprites.at(j);
            bool before = Sff_Body(version_) == 1 ? beforeV1(a, b) : byGroupThenIndex(a, b);
            if (before) {
                move(uint(i), uint(j));
                break;
            }
        }
    }
    undoStack_.endMacro();
}

// --- document ---------------------------------------------------------------------------

QList<quint32> QSprites::writableVersions() {
    QList<quint32> versions;
    // `writers` is a bit mask, and a version is listed only if the bit of this writer is set. The
    // result keeps the order of the table.
    for (int i = 0; i < kSffVersionCount; ++i)
        if (kSffVersions[i].writers & (1u << SFF_WRITER_PM3)) versions.append(kSffVersions[i].word);
    return versions;
}

QString QSprites::versionName(quint32 version) {
    const SffVersionRow *row = Sff_VersionRow(version);
    return row ? QStringLiteral("T.A.R.K.O. %1").arg(QLatin1String(row->release)) : QString();
}

int QSprites::versionBody(quint32 version) {
    return Sff_Body(version);
}

bool QSprites::versionHoldsTrueColour(quint32 version) {
    return Sff_HoldsTrueColour(version);
}

QByteArray QSprites::scriptVersionName(quint32 version) {
    // The three upper bytes are written as decimal numbers without separators, and the lowest is
    // dropped: 0x01020300 gives "Version_123".
    return "Version_" + QByteArray::number(version >> 24) + QByteArray::number((version >> 16) & 0xFF) +
           QByteArray::number((version >> 8) & 0xFF);
}

QString QSprites::notDrawnText(const QSprite *sprite) {
    const int depth = sprite->record && sprite->record->info.format == QImage::Format_ARGB32 ? 32 : 24;
    return QSprites::tr(
               "True-colour sprite (%1 bits): the engine draws it only in the render mode opengl; in "
               "its default mode (RenderMode = system) it is not drawn.")
        .arg(depth);
}

QStringList QSprites::notDrawnSprites(quint32 version) const {
    QStringList out;
    // Version 0 stands for the document's own version.
    if (!Sff_HoldsTrueColour(version ? version : version_)) return out; // the others are saved indexed
    for (int i = 0; i < sprites.size(); ++i) {
        const QSprite *s = sprites.at(i);
        if (!s->record || s->record->info.format == QImage::Format_Indexed8) continue;
        out << QSprites::tr("sprite %1,%2 (#%3, %4 bits)")
                   .arg(s->group)
                   .arg(s->number)
                   .arg(i + 1)
                   .arg(s->record->info.format == QImage::Format_ARGB32 ? 32 : 24);
    }
    return out;
}

QString QSprites::spriteName(quint32 group, quint32 number, int position) {
    return QSprites::tr("sprite %1,%2 (#%3)").arg(group).arg(number).arg(position + 1);
}

void QSprites::startHistory() {
    undoStack_.clear();
    // no state of the history is the file's: changed until it is saved
    if (fileName_.isEmpty() && !isEmpty()) {
        // Clearing the stack leaves it clean. Without this reset, undoing every later step would
        // bring isClean back to true, and followHistory would mark contents that are in no file as
        // saved.
        undoStack_.resetClean();
        modified = true;
    }
    if (!inChange) emitChanged();
}

// Only an archive without sprites, or one lacking palettes that it needs, is refused. The two
// later warnings inform the user and let the save go on.
bool QSprites::canSave(quint32 version) {
    if (sprites.isEmpty()) {
        promptWarning(QSprites::tr("Save SFF"),
                      QSprites::tr("You can't save an empty SFF because T.A.R.K.O. will not open it."));
        return false;
    }
    // Palettes may be absent only if the version holds true colour and no sprite is indexed; a
    // single indexed sprite is enough to require one.
    if (!(Sff_HoldsTrueColour(version) && !hasIndexedSprites()) && palettes_.list.isEmpty()) {
        promptWarning(QSprites::tr("Save SFF"), QSprites::tr("You can't save this SFF without palettes."));
        return false;
    }
    // A version-1.01 archive keeps its palettes in its sprites' pictures: the sprites that share the
    // character's own palette are written in the colours of the definition's palette file of colour
    // 1, which took their place as the archive was read, not in those the archive held
    const QSpritePalette *colourOne = colorPalette(1);
    if (Sff_Body(version ? version : version_) == 1 && colourOne && colourOne->fromDefinition() &&
        colourOne->rgbPalette() && !archiveOwnColours_.isEmpty()) {
        bool differ = false;
        // Alpha is masked out, so 0xFF102030 and 0x00102030 count as the same colour. The loop
        // ends at the first difference or at the end of the shorter table.
        for (int i = 0; i < archiveOwnColours_.size() && i < 256 && !differ; ++i)
            differ = (archiveOwnColours_.at(i) & 0xFFFFFF) !=
                     (colourOne->rgbPalette()->colors[i].toQRgb() & 0xFFFFFF);
        int taking = 0;
        for (const QSprite *s : sprites)
            if (s->palette_ == colourOne) ++taking;
        // No warning appears if the colours agree or if no sprite uses this palette, since nothing
        // would then be written differently.
        if (differ && taking > 0)
            promptWarning(
                QSprites::tr("Save SFF"),
                QSprites::tr(
                    "A version-1.01 archive keeps its palettes in its sprites' pictures: %n sprite(s) that "
                    "share the character's own palette (that of sprite 0,0 and 9000,0) are written in "
                    "the colours of palette 1,1, which the definition's palette file of colour 1 (pal1) "
                    "gives, in place of the colours the archive held for them.",
                    "", taking));
    }
    // saved all the same: the engine in its other render mode draws them
    const QStringList notDrawn = notDrawnSprites(version);
    if (!notDrawn.isEmpty()) {
        // The box stays readable with long lists: of 23 sprites, 20 are named and the last line
        // says "3 more".
        const int shown = 20;
        QString list = QStringList(notDrawn.mid(0, shown)).join(QLatin1Char('\n'));
        if (notDrawn.size() > shown) list += QSprites::tr("\n... and %n more", "", notDrawn.size() - shown);
        promptWarning(
            QSprites::tr("Save SFF"),
            QSprites::tr("The engine draws true-colour sprites only in its render mode opengl. In its "
                         "default mode (RenderMode = system) it does not draw these sprites of the "
                         "archive:\n%1")
                .arg(list));
    }
    return true;
}

bool QSprites::open(const QString &path, const OpenOptions &options, QString *error) {
    if (fromFile(path, options.keepName)) return true;
    // a file that was read but refused is no archive the editor takes (its damage, where there
    // is one to name, was said as it was read)
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable())
        return failed(error, tr("%1: it is no sprite archive the editor reads").arg(path));
    return failed(error, readFailure(path));
}

bool QSprites::save(const SaveOptions &options, QString *error) {
    const QString path = options.mode == SaveMode::Plain ? fileName_ : options.path;
    // A document that was never saved has no file name, so a plain save fails here before anything
    // is written.
    if (path.isEmpty()) return failed(error, writeFailure(path));
    QString why;
    return write(path, options.version, options.mode == SaveMode::AsCopy, error ? &why : nullptr) ||
           failed(error, writeFailure(path, why));
}

bool QSprites::reload(int, QString *error) {
    // The file is read again under its present name, so whatever the document held is replaced by
    // the file's contents.
    return open(fileName_, OpenOptions{.codePage = 0, .keepName = true}, error);
}

bool QSprites::confirmDiscard() {
    if (!modified) return true;
    return promptYesNo(
        QSprites::tr("Discard changes"),
        QSprites::tr("Do you really want to discard the changes made in the sprites and/or palettes?"));
}

// Each row stands for all pairs of its groups and numbers, so the first gives 7 x 3 = 21 sprites
// and the whole table 63. The counts are needed because unused places are filled with 0, which
// would otherwise read as a real group or number.
static const struct {
    quint32 groups[7];
    int groupCount;
    quint32 numbers[6];
    int numberCount;
} requiredSprites[] = {
    {{5000, 5001, 5002, 5010, 5011, 5012, 5020}, 7, {0, 10, 20}, 3},
    {{5030, 5031, 5032}, 3, {0, 10, 20, 30, 40, 50}, 6},
    {{5040, 5041, 5042}, 3, {0, 10, 20}, 3},
    {{5060, 5061, 5062}, 3, {0, 10}, 2},
    {{5070, 5071, 5072}, 3, {0, 10, 20}, 3},
};

// Goes through the whole document after each edit outside a batch, and once at the end of a batch.
// It only reports and alters no sprite or palette.
void QSprites::check() {
    messages.beginUpdate();
    const bool character = projectKind() == QProjectType::Character;
    QList<QSubItem> required;
    for (const auto &r : requiredSprites)
        for (int g = 0; g < r.groupCount; ++g)
            for (int n = 0; n < r.numberCount; ++n)
                required.append(QSubItem(r.groups[g], r.numbers[n]));
    QVector<bool> found(required.size(), false);
    // positions by (group, index): the checks stay linear in the number of sprites
    auto key = [](quint32 g, quint32 n) { return (quint64(g) << 32) | n; };
    // Group and number are packed into one 64-bit key: 5000 and 10 give (5000 << 32) | 10 =
    // 21474836480010. The lower half takes the full number, so two different pairs can't collide.
    QHash<quint64, int> requiredAt;
    for (int k = required.size() - 1; k >= 0; --k)
        requiredAt.insert(key(required.at(k).group, required.at(k).number), k);
    QHash<quint64, QVector<int>> seen;

    auto isSpecial = [](const QSprite *s) {
        return (s->group == 9000 && s->number == 0) || (s->group == 0 && s->number == 0);
    };
    for (int i = 0; i < sprites.size(); ++i) {
        const QSprite *s = sprites.at(i);
        // named as the engine's log and the save's boxes name it
        const QString name = spriteName(s->group, s->number, i);
        // An empty sprite gets no message on format or palette, as there is no picture to judge.
        // The checks on duplicates and required sprites below still apply to it.
        if (!s->record) {
            messages.addItem(0, QSprites::tr("Empty sprite!"), i, name);
        } else {
            const bool indexed = s->record->info.format == QImage::Format_Indexed8;
            if (!s->palette_ && indexed)
                messages.addItem(0, QSprites::tr("Indexed sprite without palette!"), i, name);
            if (!Sff_HoldsTrueColour(version_) && !indexed)
                messages.addItem(
                    0,
                    QSprites::tr(
                        "Image format not supported for the current version (automatic conversion to 8bit "
                        "will be made on save)!"),
                    i, name);
            else if (!indexed)
                messages.addItem(1, notDrawnText(s), i, name);
        }
        // A sprite with a palette of group 1 is reported when its predecessor has none of that
        // group. After 200,0 with palette 2,0, a sprite 5,0 with palette 1,1 is reported; directly
        // after 0,0 or 9000,0 it is not, since these two are exempt on either side.
        if (i > 0 && character && version_ == Version_101 && s->palette_ && s->palette_->group == 1 &&
            !isSpecial(s)) {
            const QSprite *p = sprites.at(i - 1);
            if (!isSpecial(p) && (!p->palette_ || p->palette_->group != 1))
                messages.addItem(
                    1, QSprites::tr("Sprite can't receive the group 1 (character) palette at his position!"),
                    i, name);
        }
        // earlier sprites with the same group and index, nearest first
        QVector<int> &same = seen[key(s->group, s->number)];
        // Limits the messages when many sprites share a pair. If earlier ones stood at 2, 5 and 9
        // and the limit were 2, only #10 and #6 would be named.
        for (int k = same.size() - 1; k >= 0 && k >= same.size() - QMessages::MaxEarlierHoldersNamed; --k)
            messages.addItem(1,
                             QSprites::tr("The group %2, index %3 is already in use by sprite #%4!")
                                 .arg(s->group)
                                 .arg(s->number)
                                 .arg(same.at(k) + 1),
                             i, name);
        // Added only after the loop above, so that a sprite is not reported as a duplicate of
        // itself.
        same.append(i);
        if (character) {
            const int k = requiredAt.value(key(s->group, s->number), -1);
            if (k >= 0) found[k] = true;
        }
    }
    // An archive without any sprite (a new project) is not yet missing the
    // ones a character needs: it is still to be drawn.
    if (character && !sprites.isEmpty())
        for (int k = 0; k < required.size(); ++k)
            if (!found.at(k))
                messages.add(0,
                             QSprites::tr("Required sprite %1, %2 is missing!")
                                 .arg(required.at(k).group)
                                 .arg(required.at(k).number),
                             -1, 0);
    // Palettes have a map of their own, because a sprite and a palette may carry the same pair
    // without a clash. Their messages pass 1 as the line, by which fileKind's text adds the word
    // "palette".
    QHash<quint64, QVector<int>> seenPalettes;
    for (int i = 0; i < palettes_.list.size(); ++i) {
        const QSpritePalette *p = palettes_.list.at(i);
        if (!p->block) messages.add(0, QSprites::tr("Empty palette!"), i, 1);
        QVector<int> &same = seenPalettes[key(p->group, p->number)];
        for (int k = same.size() - 1; k >= 0 && k >= same.size() - QMessages::MaxEarlierHoldersNamed; --k)
            messages.add(1,
                         QSprites::tr("The group %2, index %3 is already in use by palette #%4!")
                             .arg(p->group)
                             .arg(p->number)
                             .arg(same.at(k) + 1),
                         i, 1);
        same.append(i);
    }
    messages.endUpdate();
}

bool QSprites::normalizeIndices(QImage &image, int count, const QVector<QRgb> &table) {
    if (image.format() != QImage::Format_Indexed8) return false;
    bool changed = false;
    int lookup[256];
    // Indices up to and including `count` stay. A higher one goes to the first entry of the same
    // colour: if entries 200 and 5 match, 200 becomes 5. A colour without an earlier twin finds
    // itself and keeps its index; an index past the end of the table becomes 255.
    for (int v = 0; v < 256; ++v) {
        lookup[v] = v;
        if (v > count) {
            int found = 255;
            if (v < table.size())
                for (int k = 0; k < table.size() && k < 256; ++k)
                    if (table.at(k) == table.at(v)) {
                        found = k;
                        break;
                    }
            lookup[v] = found;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x] > count) {
                line[x] = uchar(lookup[line[x]]);
                // Reports that an index above `count` was met, even if the lookup gave the same
                // index back.
                changed = true;
            }
    }
    return changed;
}

// --- undo commands --------------------------------------------------------------------------

QSpriteInfo QSpriteInfo::of(const QSprite *s) {
    QSpriteInfo i;
    if (!s) return i;
    // The palette is kept by position and not by pointer, because undo deletes and recreates
    // palettes, and a stored pointer could outlive its object. -1 stands for none.
    i.palette = s->palette_ ? s->palette_->index() : -1;
    i.group = s->group;
    i.number = s->number;
    i.axisX = s->axisX;
    i.axisY = s->axisY;
    i.flags = s->flags_;
    return i;
}

QStoredImage::~QStoredImage() {
    if (entry) QSprites::undoCache()->release(entry);
}

void QStoredImage::set(const QImage &image) {
    width = quint16(image.width());
    height = quint16(image.height());
    format = quint32(image.format());
    // A null image is stored with zero width and height, from which get returns a null image
    // again. That is how a step remembers a sprite without a picture.
    const QByteArray data = image.isNull() ? QByteArray() : imageBytes(image);
    if (entry)
        QSprites::undoCache()->replace(entry, data, 0, 0);
    else
        entry = QSprites::undoCache()->store(data, 0, 0);
}

QImage QStoredImage::get() const {
    // Only size, format and pixels are kept. An indexed picture comes back without a colour table,
    // as its colours belong to the sprite's palette.
    if (!entry || width == 0 || height == 0) return QImage();
    QByteArray data = QSprites::undoCache()->read(entry);
    QImage img(width, height, QImage::Format(format));
    if (img.isNull()) return QImage();
    std::memcpy(img.bits(), data.constData(), size_t(std::min<qsizetype>(img.sizeInBytes(), data.size())));
    return img;
}

void SpriteUndoCommand::undo() {
    // The steps work through the document's ordinary methods, such as insert, remove and move.
    // Recording is off meanwhile, so that these don't push new steps onto the stack being unwound.
    sprites->recordUndo = false;
    revert();
    sprites->recordUndo = true;
}

void SpriteUndoCommand::redo() {
    // QUndoStack calls redo as soon as a command is pushed, but the methods that record carry out
    // the edit themselves. A set `skipRedo` absorbs that one call; later redos do apply.
    if (skipRedo) {
        skipRedo = false;
        return;
    }
    sprites->recordUndo = false;
    apply();
    sprites->recordUndo = true;
}

void SpriteMove::apply() {
    sprites->move(from, to);
}
void SpriteMove::revert() {
    // A move shifts only the rows between its two ends, so the reverse move restores them all:
    // after 1 to 4, 4 to 1 gives the old order.
    sprites->move(to, from);
}

void SpriteUndoCommand::restoreImage(QSprites *sprites, QSprite *s, const QImage &image, bool inPlace,
                                     QSprite *shareWith) {
    // Three ways back: writing into the present record changes all sprites that share it; joining
    // `shareWith` restores sharing without a second copy; otherwise the sprite gets a record of
    // its own, or none for a null image.
    if (inPlace && s->record && !image.isNull()) {
        s->record->setImage(image);
    } else if (shareWith && shareWith->record) {
        s->shareRecord(shareWith->record);
    } else {
        // The old record has to be let go first, because the plain assignment below would
        // overwrite the pointer and leave its count one too high.
        s->shareRecord(nullptr);
        if (!image.isNull()) s->record = sprites->newRecord(image);
    }
    sprites->notify();
}

void SpriteInsert::apply() {
    // The position leaves out the sprite to be inserted, so it is resolved before insert shifts
    // the rows behind it. The pointer stays good afterwards.
    QSprite *shareWith = share >= 0 ? sprites->at(uint(share)) : nullptr;
    QSprite *s = sprites->insert(position);
    s->group = info.group;
    s->number = info.number;
    s->axisX = info.axisX;
    s->axisY = info.axisY;
    s->flags_ = info.flags;
    sprites->notify();
    s->setPalette(sprites->paletteAtPosition(info.palette));
    if (!stored.isNull() || shareWith) restoreImage(sprites, s, stored.get(), false, shareWith);
}

void SpriteInsert::revert() {
    sprites->remove(position);
}

// Holds the picture to go back to and reads the sharing from the list, so it has to be constructed
// while the sprite still has its old record.
SpriteChangeImage::SpriteChangeImage(QSprites *s, uint position, const QImage &image, bool inPlace)
    : SpriteUndoCommand(s), position(position), share(s->sharingSprite(s->at(position))), inPlace(inPlace) {
    stored.set(image);
}

void SpriteChangeImage::apply() {
    QSprite *s = sprites->at(position);
    if (!s) return;
    // The present picture and sharing are read before they are overwritten and then kept in the
    // step. Each call thus swaps the two states, and a second call restores the first.
    const QImage taken = s->image(0);
    const int takenShare = sprites->sharingSprite(s);
    // Unlike in SpriteInsert, the sprite is in the list here, so the stored position has to be
    // converted to a real row.
    QSprite *shareWith = share >= 0 ? sprites->at(sharingListPosition(share, position)) : nullptr;
    restoreImage(sprites, s, stored.get(), inPlace, shareWith);
    stored.set(taken);
    share = takenShare;
}

void SpriteChangeInfo::apply() {
    QSprite *s = sprites->at(position);
    if (!s) return;
    // A swap as for images: the present values are kept first and become what the next call puts
    // back.
    QSpriteInfo kept = QSpriteInfo::of(s);
    s->group = info.group;
    s->number = info.number;
    s->axisX = info.axisX;
    s->axisY = info.axisY;
    s->flags_ = info.flags;
    sprites->notify();
    s->setPalette(sprites->paletteAtPosition(info.palette));
    sprites->updateRow(s);
    info = kept;
}

void PaletteInsert::apply() {
    sprites->restorePalette(position, pal, group, number, count, hasColors, share, fromDefinition);
}

void PaletteInsert::revert() {
    sprites->removePalette(position);
}

PaletteChangeInfo::PaletteChangeInfo(QSprites *s, const QSpritePalette *p)
    : SpriteUndoCommand(s), position(uint(p->index())), group(p->itemGroup()), number(p->itemIndex()),
      count(quint16(p->colorCount())) {}

void PaletteChangeInfo::apply() {
    QSpritePalette *p = sprites->paletteAt(position);
    if (!p) return;
    // Read before the setters below overwrite them; the step then holds the former values for the
    // opposite direction.
    quint32 g = p->itemGroup(), n = p->itemIndex();
    quint16 c = quint16(p->colorCount());
    p->setSubItem(QSubItem(group, number));
    p->setColorCount(count);
    group = g;
    number = n;
    count = c;
}

// Has to be made before the palette's block changes, as it copies the present colours and sharing.
// A palette without a block leaves `colors` empty.
PaletteChangeColors::PaletteChangeColors(QSprites *s, const QSpritePalette *p, bool inPlace)
    : SpriteUndoCommand(s), position(uint(p->index())), colors(p->colors()), inPlace(inPlace),
      share(s->sharingPalette(p)) {}

void PaletteChangeColors::apply() {
    QSpritePalette *p = sprites->paletteAt(position);
    if (!p) return;
    const QVector<QRgb> kept = p->colors();
    const int keptShare = sprites->sharingPalette(p);
    QSpritePalette *shareWith =
        share >= 0 ? sprites->paletteAt(sharingListPosition(share, position)) : nullptr;
    // After a load into a palette without a block, `colors` is empty: undo skips the first two
    // branches and removes the block, keeping the loaded colours. Redo then finds no block to
    // write into and builds a new one from them.
    if (inPlace && p->block && !colors.isEmpty()) {
        colorTableToPal(colors, &p->block->pal);
    } else if (shareWith && shareWith->block) {
        p->shareBlock(shareWith->block);
    } else {
        // Lets go of the present block before a new one is assigned, so that palettes still
        // sharing the old one keep their colours.
        p->shareBlock(nullptr);
        if (!colors.isEmpty()) {
            p->block = new QSpriteColorBlock;
            colorTableToPal(colors, &p->block->pal);
        }
    }
    sprites->notify();
    colors = kept;
    share = keptShare;
}

#include "moc_qsprites.cpp"
