// The sprite archive document: the ordered sprites and palettes of one archive,
// the records their pixels and colours are shared through, the undo history of
// every edit, and the archive reader and writer (versions 1.01, 2.00, 2.01).
#ifndef PM3_MODEL_QSPRITES_H
#define PM3_MODEL_QSPRITES_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QUndoStack>
#include <QVector>

#include "editor/model/qprojectfile.h"
#include "editor/model/qremapmodel.h"
#include "editor/model/qrgbpalette.h"
#include "editor/model/qstreamcache.h"
#include "engine/graphics/sff2.h"
#include "editor/model/qsubitem.h"

class QSprites;
class QSpritePalette;

enum class QSpriteShareMode { Share = 0, NoShare = 1, AskToShare = 2, ReplaceShared = 3 };
enum class QSpritePaletteMode { Ignore = 0, OwnPalette = 1, AdaptImage = 2, SwapPalette = 3 };
// The colour table an indexed sprite image is given; image(0) gives none.
enum class QSpriteImagePalette { Default = 1, Remapped = 2 };
// Bits of a sprite's flags.
enum class QSpriteFlag : quint16 { DecompressOnLoad = 1 };

// Pixels shared by one or more sprites; the data lives in the archive's cache.
// Each sprite that shows them counts once in `references`; the last one to let
// go deletes the record, which gives its entry back to the cache.
struct QSpriteImageRecord {
    QSpriteImageRecord() = default;
    QSpriteImageRecord(const QSpriteImageRecord &) = delete;
    QSpriteImageRecord &operator=(const QSpriteImageRecord &) = delete;
    ~QSpriteImageRecord();

    QImageInfo info;
    quint32 references = 1;
    QStreamCache *cache = nullptr;
    QStreamCacheEntry *entry = nullptr;
    int passNumber = -1; // the record's number during the archive's sharing pass, else -1

    QImage image() const;
    void setImage(const QImage &image);
    // The same with the image's bytes (imageBytes) and their CRC-64 at hand.
    void setImage(const QImage &image, const QByteArray &bytes, quint64 crc);
    quint64 param() const { return quint64(quintptr(&info)); }
};

// Colours shared by one or more palettes, counted like the image records.
struct QSpriteColorBlock {
    QRGBPal pal;
    quint32 references = 1;
    QSpriteColorBlock();
};

class QSprite : public QObject {
    Q_OBJECT
  public:
    explicit QSprite(QSprites *owner);
    ~QSprite() override;

    int index() const;
    // The archive the sprite belongs to.
    QSprites *archive() const { return owner; }
    quint32 itemGroup() const { return group; }
    quint32 itemIndex() const { return number; }
    qint32 offsetX() const { return axisX; }
    qint32 offsetY() const { return axisY; }
    quint16 flags() const { return flags_; }
    // The palette the sprite is shown with; null for none.
    QSpritePalette *palette() const { return palette_; }
    // The shared image record, null without image: sprites that show the same
    // picture hold the same record.
    const QSpriteImageRecord *imageRecord() const { return record; }
    void setItemGroup(quint32 g);
    void setItemIndex(quint32 n);
    void setSubItem(const QSubItem &item);
    void setOffsetX(int x);
    void setOffsetY(int y);
    void setAxis(const QPoint &axis);
    void setFlag(QSpriteFlag flag, bool on);
    void setPalette(QSpritePalette *palette);
    void setInfo(const QSubItem &item, const QPoint &axis, QSpritePalette *palette, quint16 flags);

    // The image with the colour table of `mode` (a QSpriteImagePalette value), or
    // without a colour table for 0.
    QImage image(int mode) const;
    QImage image(QSpriteImagePalette mode) const { return image(int(mode)); }
    bool imageIsShared() const { return record && record->references > 1; }
    QImageInfo imageProperties() const { return record ? record->info : QImageInfo(); }
    bool saveAligned(const QString &path, const QPoint &origin, const QPoint &extent,
                     QString *why = nullptr) const;
    void duplicate();
    int prevGroup() const;
    int nextGroup() const;

    void setImage(const QImage &image, QSpriteShareMode share, bool reverseIndices,
                  QSpritePaletteMode paletteMode, const QSubItem &paletteKey);
    void crop();
    void splitRGB();

  private:
    // Drops the image record (the last user frees it) and shares `other` (may be null).
    void shareRecord(QSpriteImageRecord *other);

    QSprites *owner;
    QSpriteImageRecord *record = nullptr;
    QSpritePalette *palette_ = nullptr;
    quint32 group = 0;
    quint32 number = 0;
    qint32 axisX = 0;
    qint32 axisY = 0;
    quint16 flags_ = 0;

    friend class QSprites;
    friend class QSpritePalette;
    friend struct QSpriteInfo;
    friend class SpriteUndoCommand;
    friend class SpriteInsert;
    friend class SpriteChangeInfo;
    friend struct QSpritesTestAccess;
};

class QSpritePalette : public QObject {
  public:
    explicit QSpritePalette(QSprites *owner);
    ~QSpritePalette() override;

    int index() const;
    // The archive the palette belongs to.
    QSprites *archive() const { return owner; }
    quint32 itemGroup() const { return group; }
    quint32 itemIndex() const { return number; }
    quint32 colorCount() const { return count; }
    // The colour table, null for a palette without colours: palettes with the
    // same colours may share one table.
    const QRGBPal *rgbPalette() const { return block ? &block->pal : nullptr; }
    void setItemGroup(quint32 g);
    void setItemIndex(quint32 n);
    void setSubItem(const QSubItem &item);
    void setColorCount(quint16 n);
    QVector<QRgb> colors() const;
    // Writes the colours as an ACT file (QRGBPalette::toFile): false with the file and the reason
    // in *why.
    bool toFile(const QString &path, QString *why = nullptr) const;
    bool fromFile(const QString &path);
    int prevGroup() const;
    int nextGroup() const;

    // The new colours; colour 0, the one the game leaves transparent, always
    // keeps alpha 0, as in every palette of an archive (a palette added, read
    // from any version of the file, or changed).
    void setPal(const QRGBPal *pal, QSpriteShareMode mode);
    void setColors(const QVector<QRgb> &list, QSpriteShareMode mode);
    // Whether the palette comes from a palette file the definition names (a
    // colour of the character that a version-2 archive does not hold): shown
    // and edited with the archive's own, written back to its file when the user
    // asks, never into the archive unless a sprite is given it.
    bool fromDefinition() const { return definitionFile; }

  private:
    // Drops the colour block (the last user frees it) and shares `other` (may be null).
    void shareBlock(QSpriteColorBlock *other);

    QSprites *owner;
    QSpriteColorBlock *block = nullptr;
    quint32 group = 0;
    quint32 number = 0;
    quint16 count = 256;
    bool definitionFile = false;

    friend class QSprites;
    friend class QSprite;
    friend class QPaletteObject;
    friend class PaletteChangeColors;
    friend struct QSpritesTestAccess;
};

class QPaletteObject : public QOrganizableObject {
    Q_OBJECT
  public:
    explicit QPaletteObject(QSprites *sprites) : sprites(sprites) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void beginChange() override;
    void endChange() override;
    void remove(uint row) override;
    void move(uint from, uint to) override;
    void autoOrganize() override;
    void updateRow(QSpritePalette *palette);

  private:
    // Row announcements for the archive's palette operations.
    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void endRemove() { endRemoveRows(); }

    QSprites *sprites;
    QList<QSpritePalette *> list;

    friend class QSprites;
    friend class QSpritePalette;
};

class QSprites : public QOrganizableObject, public QProjectFile {
    Q_OBJECT
    Q_INTERFACES(QProjectFile)
  public:
    // The archive versions read and written, as the files' version words (the
    // names scripts see for the words of the one table of versions).
    enum : quint32 {
        Version_101 = SFF_VERSION_101,
        Version_200 = SFF_VERSION_200,
        Version_201 = SFF_VERSION_201
    };
    // The versions the editor writes: the rows of the table of versions (kSffVersions) it
    // writes, in the table's order; the name one is offered under ("T.A.R.K.O. " and the
    // engine release it came with), and the name scripts see it under ("Version_" and the
    // word's three digits: Version_101 for 1.01).
    static QList<quint32> writableVersions();
    static QString versionName(quint32 version);
    static QByteArray scriptVersionName(quint32 version);
    // The body of a version's archives (1: subfiles of PCX pictures, 2: node tables and data
    // areas; 0 for a version the table does not know).
    static int versionBody(quint32 version);
    // Whether a version's archives hold pictures of true colour (24 and 32 bits) beside the
    // indexed ones (the table's; false for a version it does not know).
    static bool versionHoldsTrueColour(quint32 version);

    QSprites(QProject *project, quint32 cacheMode, bool compress, int level = -1);
    ~QSprites() override;

    // The record of the sprite archives' kind of document (registerProjectFileKind).
    static const QProjectFileKind &fileKind();

    // --- sprites
    int count() const { return sprites.size(); }
    QSprite *at(uint position) const {
        return position < uint(sprites.size()) ? sprites.at(int(position)) : nullptr;
    }
    int find(int start, quint32 group, quint32 index) const;
    int paletteCount() const { return palettes_.list.size(); }
    QSpritePalette *paletteAt(uint position) const {
        return position < uint(palettes_.list.size()) ? palettes_.list.at(int(position)) : nullptr;
    }
    int findPalette(int start, quint32 group, quint32 index) const;
    // The palette that stands for the palette file of colour n of a character (palette 1, n):
    // the one read from that file (fromDefinition), else in a version-1.01 archive the palette
    // (1, n) it holds; null when there is none (a version-2 archive's own (1, n) is not the
    // file's).
    QSpritePalette *colorPalette(quint32 n) const;
    quint32 version() const { return version_; }
    void setVersion(quint32 v) { version_ = v; }
    int currentIndex() const { return current; }
    void setCurrentIndex(int i) { current = i; }
    // The palette position the palettes editor shows; each archive keeps its own.
    int currentPalette() const { return currentPalette_; }
    void setCurrentPalette(int i) { currentPalette_ = i; }
    QString fileName() const { return fileName_; }

    QSprite *add();
    QSprite *insert(uint position);
    void remove(uint position) override;
    void move(uint from, uint to) override;
    void groupBounds(bool all, quint32 group, int first, int last, QPoint &maxAxis, QPoint &maxExtent) const;
    void copy();
    void updateRow(QSprite *sprite);

    // --- batches, undo, group operations
    void beginChange() override;
    void endChange() override;
    void autoOrganize() override;
    void undo();
    void redo();
    void removeGroup(quint32 group, bool all, int first, int last);
    void renameGroup(quint32 group, quint32 newGroup, bool all, int first, int last);

    // --- image operations and save checks
    void cropAll(bool all, quint32 group, bool wholeGroup, int first, int last);
    bool paste();
    // Sprites, file name, cached image data and undo history go; the palettes stay.
    void clear() override;
    // Its palettes from the definition go.
    void projectLoadStarts() override;
    // addDefinitionPalette; colorPalette's file.
    bool takeColourPalette(const QRGBPal &palette, quint32 colour) override;
    int writeColourPalette(quint32 colour, const QString &path, QString *why) override;
    bool takesBackup() const override { return true; }
    void takeBackup(QProjectFile *kept, const QString &backupFile) override;
    quint32 groupCount() const;
    bool hasIndexedSprites() const;
    bool validateForSave(bool strict);

    // --- palettes
    QSpritePalette *addRGBPalette(const QRGBPal *pal, bool reuse, quint32 group, qint32 index);
    // Palette (1, number) from the palette file the definition names for that colour, marked as
    // the definition's (QSpritePalette::fromDefinition); no undo step (a project's load). A
    // version-2 archive read later keeps it unless it holds (1, number) itself.
    QSpritePalette *addDefinitionPalette(const QRGBPal *pal, quint32 number);
    QSpritePalette *addPalette(const QVector<QRgb> &list, bool reuse, quint32 group, qint32 index);
    QSpritePalette *insertRGBPalette(uint position, const QRGBPal *pal, bool reuse, quint32 group,
                                     qint32 index);
    QSpritePalette *insertPalette(uint position, const QVector<QRgb> &list, bool reuse, quint32 group);
    void removePalette(uint position);
    void clearPalettes();
    // Removes every palette as one undo step; sprites are left without palette.
    void removeAllPalettes();
    void removeDuplicatePalettes();
    void removeUnusedPalettes();

    // Replaces the sprites, the palettes and the version with those of
    // `from` (another archive, left as it is) as one undo step: undo brings
    // back what the archive held. The archive keeps its file name and counts
    // as changed (a backup taken into the project).
    void replaceContents(QSprites *from);
    // Whether `other` holds what this archive holds: its version, and the
    // same palettes and sprites in the same order, with the same numbers,
    // axes, flags, palettes, colours and pictures.
    bool sameContents(const QSprites *other) const;

    // --- files
    bool fromFile(const QString &path, bool keepName = false);
    // Writes the archive; a failure is said in a box, with the file and the reason.
    bool toFile(const QString &path, quint32 version = 0, bool asCopy = false);

    // --- export and import
    // Write the list file (the editor's own, or a definition for the archive builder) and the
    // pictures and palette files beside it; one line for each file that could not be written,
    // with its reason (none when all were).
    QStringList exportGroup(quint32 group, const QString &path);
    QStringList exportAll(const QString &path);
    void importDef(const QString &path, int position);

    // --- document
    // Refuses an archive the engine would not open; says which sprites the
    // engine would not draw in its default render mode (notDrawnSprites).
    bool canSave(quint32 version) override;
    // The sprites the engine would not draw in its default render mode when
    // the archive is written in `version` (0: its own): the true-colour ones
    // of a 2.01 archive ("sprite group,number (#position, depth)"). The engine
    // draws them only in its render mode opengl; older versions are written
    // indexed.
    QStringList notDrawnSprites(quint32 version) const;
    // A sprite as the editor's messages and the engine's log name it: "sprite 300,2 (#4)", its
    // position counted from 1 as the sprite editor shows it.
    static QString spriteName(quint32 group, quint32 number, int position);
    bool confirmDiscard() override;
    bool isModified() override { return modified; }
    bool isEmpty() override { return sprites.isEmpty() && palettes_.list.isEmpty(); }
    void check() override;
    void startHistory() override;
    // Through fromFile and toFile; an archive is written in options.version (0 keeps its own).
    bool open(const QString &path, const OpenOptions &options, QString *error) override;
    bool save(const SaveOptions &options, QString *error) override;
    bool reload(int codePage, QString *error) override;
    QString filePath() override { return fileName_; }
    quint32 fileVersion() override { return version_; }
    // An archive without sprites has nothing to write, whatever palettes it holds.
    bool hasContent() override { return !sprites.isEmpty(); }
    static bool normalizeIndices(QImage &image, int count, const QVector<QRgb> &table);

    // --- list model
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The kind of the owning project (Character without project). The project
    // library installs the resolver; without it every archive counts as a character's.
    typedef QProjectType (*ProjectTypeResolver)(QProject *);
    static void setProjectTypeResolver(ProjectTypeResolver resolver);
    QProjectType projectKind() const;

    // The list model of the palettes (the palettes themselves are reached
    // through paletteAt and the palette operations).
    QPaletteObject *palettes() { return &palettes_; }
    const QPaletteObject *palettes() const { return &palettes_; }
    // The palette remap table, edited in place by its views.
    QRemapModel *remap() { return &remap_; }
    // The undo history, for views of it; changes go through undo and redo.
    const QUndoStack *undoStack() const { return &undoStack_; }

  signals:
    void progress(uint current, uint total, bool &proceed);
    void orderMustBeChanged(QList<uint> positions);
    void dataSharing(QList<uint> &positions);
    void charPalette(QRGBPal *pal);

  private:
    // The check's warning on a true-colour sprite of a 2.01 archive.
    static QString notDrawnText(const QSprite *sprite);
    // Sets modified; outside a batch tells the change (the notifier's changed())
    // and runs check().
    void notify();
    // After an undo or redo: modified unless the history is back at the state
    // last loaded or saved; then as notify.
    void followHistory();
    // Pushes an undo command (the push does not perform it again).
    void record(class SpriteUndoCommand *command);
    // The process-wide cache of images held by undo commands ("sprUndo").
    static QStreamCache *undoCache();
    // Creates a record of this archive's cache holding `image` (raw rows).
    QSpriteImageRecord *newRecord(const QImage &image);
    QSpriteImageRecord *newRecord(const QImage &image, const QByteArray &bytes, quint64 crc);
    // Position of the first other sprite sharing the sprite's image record,
    // counted in the list without the sprite; -1 when it shares with nobody.
    int sharingSprite(const QSprite *sprite) const;
    // The same for a palette's colour block.
    int sharingPalette(const QSpritePalette *palette) const;
    // Undo support: puts a palette back at `position` with its colours, sharing
    // the block of the palette at `share` (in the list before the insertion) when
    // that is not -1.
    QSpritePalette *restorePalette(uint position, const QRGBPal &pal, quint32 group, quint32 number,
                                   quint16 count, bool hasColors, int share, bool fromDefinition = false);
    // Takes the palette at `position` (which must exist) out of the list and
    // deletes it; with `recording`, first records its removal as an undo step.
    void takePalette(uint position, bool recording);
    // Palette whose list position is `position`, or null.
    QSpritePalette *paletteAtPosition(int position) const {
        return position < 0 ? nullptr : paletteAt(uint(position));
    }

    // The palettes a version-2 archive holds when written: all but those of the definition's
    // palette files that no sprite is given, in the list's order.
    QList<QSpritePalette *> archivePalettes() const;

    bool readV1(const QByteArray &data, const QString &name);
    bool readV2(const QByteArray &data, const QString &name);
    // The same over any reader of the file's bytes (u8, u16, u32, bytes and size as QLEReader).
    template <class R> bool readV1From(R &r, const QString &name);
    template <class R> bool readV2From(R &r, const QString &name);
    void sharingPass();
    // Whether every number the version keeps in a narrower field than the model's fits it (says
    // which does not, in a box).
    bool numbersFit(quint32 version) const;
    // toFile, the reason of a failure kept in *why when given (its caller tells it), else said.
    bool write(const QString &path, quint32 version, bool asCopy, QString *why);
    bool writeV1(class QKitSaveFile &file, bool &proceed);
    bool writeV2(class QKitSaveFile &file, bool asCopy, bool &proceed);
    QStringList exportTo(const QList<QSprite *> &spriteList, const QList<QSpritePalette *> &paletteList,
                         int total, const QString &path);

    QRemapModel remap_;
    bool recordUndo = true;
    QStreamCache cache;
    QString fileName_;
    quint32 version_ = Version_201;
    bool modified = false;
    bool inChange = false;
    QUndoStack undoStack_;
    int current = 0;
    int currentPalette_ = 0;
    QList<QSprite *> sprites;
    QPaletteObject palettes_;
    // A version-1.01 archive read with the definition's palette file of colour 1 in place of the
    // character's own palette: the colours the archive held for it, which a save of the archive
    // does not write back (said in a box as it saves). Empty otherwise.
    QVector<QRgb> archiveOwnColours_;

    // The parts of the document and its undo commands.
    friend class QSprite;
    friend class QSpritePalette;
    friend class QPaletteObject;
    friend struct QSpriteInfo;
    friend class QStoredImage;
    friend class SpriteUndoCommand;
    friend class SpriteMove;
    friend class SpriteInsert;
    friend class SpriteChangeImage;
    friend class SpriteChangeInfo;
    friend class PaletteInsert;
    friend class PaletteChangeInfo;
    friend class PaletteChangeColors;
    friend class SpritesChangeVersion;
    // Tests reach the cache, the undo recording flag and the history through it.
    friend struct QSpritesTestAccess;
};

// Undo commands of the archive. A command pushed on the stack is not performed
// again by the push: the operation has already made its change.
class SpriteUndoCommand : public QUndoCommand {
  public:
    explicit SpriteUndoCommand(QSprites *sprites) : sprites(sprites) {}
    void undo() override;
    void redo() override;
    virtual void apply() = 0;
    virtual void revert() { apply(); }

    bool skipRedo = true;
    QSprites *sprites;

  protected:
    // Gives a sprite back an image state kept by an undo step: written into its
    // record for every sharer (in place), the record of `shareWith`, or a record
    // of its own.
    static void restoreImage(QSprites *sprites, QSprite *s, const QImage &image, bool inPlace,
                             QSprite *shareWith);
};

// Info of a sprite as undo commands keep it: the palette as its list position.
struct QSpriteInfo {
    int palette = -1;
    quint32 group = 0, number = 0;
    qint32 axisX = 0, axisY = 0;
    quint16 flags = 0;
    static QSpriteInfo of(const QSprite *sprite);
};

// An image kept by an undo command in the "sprUndo" cache.
class QStoredImage {
  public:
    QStoredImage() = default;
    explicit QStoredImage(const QImage &image) { set(image); }
    ~QStoredImage();
    QStoredImage(const QStoredImage &) = delete;
    QStoredImage &operator=(const QStoredImage &) = delete;
    void set(const QImage &image);
    QImage get() const;
    bool isNull() const { return entry == nullptr; }

  private:
    QStreamCacheEntry *entry = nullptr;
    quint16 width = 0, height = 0;
    quint32 format = 0;
};

class SpriteMove : public SpriteUndoCommand {
  public:
    SpriteMove(QSprites *s, uint from, uint to) : SpriteUndoCommand(s), from(from), to(to) {}
    void apply() override;
    void revert() override;
    uint from, to;
};

class SpriteInsert : public SpriteUndoCommand {
  public:
    SpriteInsert(QSprites *s, uint position, const QSpriteInfo &info, const QImage &image)
        : SpriteUndoCommand(s), position(position), info(info) {
        if (!image.isNull()) stored.set(image);
    }
    void apply() override;
    void revert() override;
    uint position;
    QSpriteInfo info;
    QStoredImage stored;
    int share = -1; // sprite whose record the re-inserted sprite shares
};

class SpriteRemove : public SpriteInsert {
  public:
    SpriteRemove(QSprites *s, uint position, const QSpriteInfo &info, const QImage &image)
        : SpriteInsert(s, position, info, image) {}
    void apply() override { SpriteInsert::revert(); }
    void revert() override { SpriteInsert::apply(); }
};

class SpriteChangeImage : public SpriteUndoCommand {
  public:
    SpriteChangeImage(QSprites *s, uint position, const QImage &image, bool inPlace = false);
    void apply() override;
    uint position;
    int share; // the stored state shares the record of this sprite (-1: its own)
    // The change rewrote the shared record for every sprite that uses it.
    bool inPlace;
    QStoredImage stored;
};

class SpriteChangeInfo : public SpriteUndoCommand {
  public:
    SpriteChangeInfo(QSprites *s, uint position, const QSpriteInfo &info)
        : SpriteUndoCommand(s), position(position), info(info) {}
    void apply() override;
    uint position;
    QSpriteInfo info;
};

class PaletteInsert : public SpriteUndoCommand {
  public:
    PaletteInsert(QSprites *s, uint position, const QRGBPal &pal, quint32 group, quint32 number,
                  quint16 count, bool hasColors = true)
        : SpriteUndoCommand(s), position(position), pal(pal), group(group), number(number), count(count),
          hasColors(hasColors) {}
    void apply() override;
    void revert() override;
    uint position;
    QRGBPal pal;
    quint32 group, number;
    quint16 count;
    bool hasColors;
    int share = -1;              // palette whose block the re-inserted palette shares
    bool fromDefinition = false; // the palette comes from a palette file of the definition
};

class PaletteRemove : public PaletteInsert {
  public:
    using PaletteInsert::PaletteInsert;
    void apply() override { PaletteInsert::revert(); }
    void revert() override { PaletteInsert::apply(); }
};

class PaletteChangeInfo : public SpriteUndoCommand {
  public:
    PaletteChangeInfo(QSprites *s, const QSpritePalette *p);
    void apply() override;
    uint position;
    quint32 group, number;
    quint16 count;
};

class PaletteChangeColors : public SpriteUndoCommand {
  public:
    PaletteChangeColors(QSprites *s, const QSpritePalette *p, bool inPlace = false);
    void apply() override;
    uint position;
    QVector<QRgb> colors; // 256 entries; empty: the palette had no colours
    bool inPlace;
    int share; // the stored state shares the block of this palette (-1: its own)
};

// The archive's version, changed with its contents (replaceContents).
class SpritesChangeVersion : public SpriteUndoCommand {
  public:
    SpritesChangeVersion(QSprites *s, quint32 version) : SpriteUndoCommand(s), version(version) {}
    void apply() override;
    quint32 version; // the one the archive does not have now
};

// The rules the editor walks the subfiles of a version-1 archive with (engine/graphics/sff1.h),
// and those it writes version-2 archives with (engine/graphics/sff2.h).
struct Sff1Rules;
extern const Sff1Rules kEditorSff1;
struct Sff2WriteRules;
extern const Sff2WriteRules kEditorSff2Write;

#endif
