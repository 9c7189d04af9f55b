// The sprite archive as scripts see it: sprites, palettes and images. Sprite
// and palette edits are the archive's own operations (undo steps, the modified
// flag, the views told); images are values owned by Lua.
#include "editor/model/qrgbpalette.h"
#include "editor/model/qsprites.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qluamodel_parts.h"
#include "editor/settings/qkitsavefile.h"

#include <QImage>
#include <QRect>

#include <stdexcept>

namespace {

using SpriteRef = QPointer<QSprite>;
using PaletteRef = QPointer<QSpritePalette>;

// Formats Qt knows; a conversion to any other number would index past its tables.
QImage::Format imageFormat(int format) {
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        throw std::invalid_argument("unknown image format");
    return static_cast<QImage::Format>(format);
}

// The images of scripts: values, made by the two constructors or returned by
// members, each a copy owned by Lua (Qt shares the pixels until one changes).
class ScriptImage : public QImage {
  public:
    ScriptImage() = default;
    ScriptImage(const QImage &image) : QImage(image) {}
    // An uninitialised image of that size and format.
    ScriptImage(int width, int height, int format) : QImage(width, height, imageFormat(format)) {}
    // The image read from the file (null when it cannot be read); a null
    // format name detects the format.
    ScriptImage(const char *path, const char *format) {
        if (path) QImage::operator=(readKitImage(QString::fromUtf8(path), format));
    }
};

// The 256 colours a palette is made of: the list's first 256, the rest opaque black.
QRGBPal paletteOf(const QVector<QRgb> &colors) {
    QRGBPal pal;
    colorTableToPal(colors, &pal);
    return pal;
}

// Sprites

quint32 archiveVersion(const QSprites *sprites) {
    return sprites->version();
}
void setArchiveVersion(QSprites *sprites, quint32 version) {
    sprites->setVersion(version);
}
quint32 archiveCurrentIndex(const QSprites *sprites) {
    return scriptUnsigned(sprites->currentIndex());
}
void setArchiveCurrentIndex(QSprites *sprites, quint32 index) {
    sprites->setCurrentIndex(static_cast<int>(index));
}
bool archiveModified(QSprites *sprites) {
    return sprites->isModified();
}
quint32 spriteCount(const QSprites *sprites) {
    return scriptUnsigned(sprites->count());
}
quint32 paletteCount(const QSprites *sprites) {
    return scriptUnsigned(sprites->paletteCount());
}
SpriteRef spriteAt(const QSprites *sprites, lua_Number i) {
    const int index = scriptIndex(i, sprites->count());
    return SpriteRef(index < 0 ? nullptr : sprites->at(uint(index)));
}
SpriteRef addSprite(QSprites *sprites) {
    return SpriteRef(sprites->add());
}
// Past the end (a negative number included) appends.
SpriteRef insertSprite(QSprites *sprites, lua_Number i) {
    const int index = scriptIndex(i, sprites->count());
    return SpriteRef(index < 0 ? sprites->add() : sprites->insert(uint(index)));
}
void removeSprite(QSprites *sprites, lua_Number i) {
    const int index = scriptIndex(i, sprites->count());
    if (index >= 0) sprites->remove(uint(index));
}
void moveSprite(QSprites *sprites, lua_Number from, lua_Number to) {
    const int first = scriptIndex(from, sprites->count());
    const int second = scriptIndex(to, sprites->count());
    if (first >= 0 && second >= 0) sprites->move(uint(first), uint(second));
}
// Every sprite and every palette; the undo history goes with them.
void clearArchive(QSprites *sprites) {
    sprites->clearPalettes();
    sprites->clear();
}
int findSprite(const QSprites *sprites, lua_Number start, quint32 group, quint32 index) {
    const int from = scriptIndex(start, sprites->count());
    return from < 0 ? -1 : sprites->find(from, group, index);
}
PaletteRef paletteAt(const QSprites *sprites, lua_Number i) {
    const int index = scriptIndex(i, sprites->paletteCount());
    return PaletteRef(index < 0 ? nullptr : sprites->paletteAt(uint(index)));
}
PaletteRef addPalette(QSprites *sprites, const QVector<QRgb> &colors, bool reuse, quint32 group, int index) {
    const QRGBPal pal = paletteOf(colors);
    return PaletteRef(sprites->addRGBPalette(&pal, reuse, group, index));
}
PaletteRef insertPalette(QSprites *sprites, lua_Number i, const QVector<QRgb> &colors, bool reuse,
                         quint32 group, int index) {
    const QRGBPal pal = paletteOf(colors);
    const int position = scriptIndex(i, sprites->paletteCount());
    return PaletteRef(sprites->insertRGBPalette(position < 0 ? uint(sprites->paletteCount()) : uint(position),
                                                &pal, reuse, group, index));
}
void removePalette(QSprites *sprites, lua_Number i) {
    const int index = scriptIndex(i, sprites->paletteCount());
    if (index >= 0) sprites->removePalette(uint(index));
}
void removeDuplicatePalettes(QSprites *sprites) {
    sprites->removeDuplicatePalettes();
}
void clearPalettes(QSprites *sprites) {
    sprites->clearPalettes();
}
void clearUnusedPalettes(QSprites *sprites) {
    sprites->removeUnusedPalettes();
}
int findPalette(const QSprites *sprites, lua_Number start, quint32 group, quint32 index) {
    const int from = scriptIndex(start, sprites->paletteCount());
    return from < 0 ? -1 : sprites->findPalette(from, group, index);
}
bool archiveFromFile(QSprites *sprites, const QString &path, bool keepName) {
    return sprites->fromFile(path, keepName);
}
// Only the archive's own version (0) and the versions the editor writes: any
// other word would go into the file's header as it is.
bool archiveToFile(QSprites *sprites, const QString &path, quint32 version, bool keepName) {
    if (version != 0 && !QSprites::writableVersions().contains(version)) return false;
    return sprites->toFile(path, version, keepName);
}

// The versions the editor writes, under the names scripts see them by (the names stay for
// the life of the program: the binding keeps their addresses).
const luabind::value_vector &scriptVersions() {
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (quint32 version : QSprites::writableVersions())
            list.append(QSprites::scriptVersionName(version));
        return list;
    }();
    static const luabind::value_vector values = [] {
        luabind::value_vector v;
        const QList<quint32> versions = QSprites::writableVersions();
        for (int i = 0; i < versions.size(); ++i)
            v.push_back(luabind::value(names.at(i).constData(), versions.at(i)));
        return v;
    }();
    return values;
}

// Sprite

quint32 spriteIndex(const QSprite *sprite) {
    return scriptUnsigned(sprite->index());
}
quint32 spriteGroup(const QSprite *sprite) {
    return sprite->itemGroup();
}
void setSpriteGroup(QSprite *sprite, quint32 group) {
    sprite->setItemGroup(group);
}
quint32 spriteNumber(const QSprite *sprite) {
    return sprite->itemIndex();
}
void setSpriteNumber(QSprite *sprite, quint32 number) {
    sprite->setItemIndex(number);
}
int spriteOffsetX(const QSprite *sprite) {
    return sprite->offsetX();
}
void setSpriteOffsetX(QSprite *sprite, int x) {
    sprite->setOffsetX(x);
}
int spriteOffsetY(const QSprite *sprite) {
    return sprite->offsetY();
}
void setSpriteOffsetY(QSprite *sprite, int y) {
    sprite->setOffsetY(y);
}
PaletteRef spritePalette(const QSprite *sprite) {
    return PaletteRef(sprite->palette());
}
// A sprite shows a palette of its own archive (or none): a palette of another
// archive would be left behind when that archive removes it.
void setSpritePalette(QSprite *sprite, QSpritePalette *palette) {
    if (palette && palette->archive() != sprite->archive())
        throw std::invalid_argument("the palette belongs to another sprite archive");
    sprite->setPalette(palette);
}
bool spriteFlag(const QSprite *sprite, int flag) {
    return (sprite->flags() & flag) != 0;
}
void setSpriteFlag(QSprite *sprite, int flag, bool on) {
    sprite->setFlag(static_cast<QSpriteFlag>(quint16(flag)), on);
}
bool imageIsShared(const QSprite *sprite) {
    return sprite->imageIsShared();
}
ScriptImage spriteImage(const QSprite *sprite, int mode) {
    return sprite->image(mode);
}
// The image information as a table: width, height and format.
luabind::object imageProperties(lua_State *L, const QSprite *sprite) {
    const QImageInfo info = sprite->imageProperties();
    luabind::object table = luabind::newtable(L);
    table["width"] = int(info.width);
    table["height"] = int(info.height);
    table["format"] = info.format;
    return table;
}
// setImage(image, share mode, adapt, palette mode, palette group, palette number).
void setSpriteImage(QSprite *sprite, const ScriptImage &image, int share, bool adapt, int paletteMode,
                    quint32 group, quint32 number) {
    if (share < int(QSpriteShareMode::Share) || share > int(QSpriteShareMode::AskToShare))
        throw std::invalid_argument("unknown share mode");
    if (paletteMode < int(QSpritePaletteMode::Ignore) || paletteMode > int(QSpritePaletteMode::SwapPalette))
        throw std::invalid_argument("unknown palette mode");
    sprite->setImage(image, static_cast<QSpriteShareMode>(share), adapt,
                     static_cast<QSpritePaletteMode>(paletteMode), QSubItem(group, number));
}

// SpritePalette

quint32 paletteIndex(const QSpritePalette *palette) {
    return scriptUnsigned(palette->index());
}
quint32 paletteGroup(const QSpritePalette *palette) {
    return palette->itemGroup();
}
void setPaletteGroup(QSpritePalette *palette, quint32 group) {
    palette->setItemGroup(group);
}
quint32 paletteNumber(const QSpritePalette *palette) {
    return palette->itemIndex();
}
void setPaletteNumber(QSpritePalette *palette, quint32 number) {
    palette->setItemIndex(number);
}
quint32 paletteColorCount(const QSpritePalette *palette) {
    return palette->colorCount();
}
// A palette holds at most 256 colours: anything above stores 256, below 0 stores 0.
void setPaletteColorCount(QSpritePalette *palette, lua_Number count) {
    palette->setColorCount(quint16(count >= 256 ? 256 : count > 0 ? count : 0));
}
QVector<QRgb> paletteColors(const QSpritePalette *palette) {
    return palette->colors();
}
void setPaletteColors(QSpritePalette *palette, const QVector<QRgb> &colors, int share) {
    if (share < int(QSpriteShareMode::Share) || share > int(QSpriteShareMode::AskToShare))
        throw std::invalid_argument("unknown share mode");
    palette->setColors(colors, static_cast<QSpriteShareMode>(share));
}
bool paletteFromFile(QSpritePalette *palette, const QString &path) {
    return palette->fromFile(path);
}
bool paletteToFile(const QSpritePalette *palette, const QString &path) {
    return palette->toFile(path);
}

// SpriteImage
bool imageNull(const ScriptImage &image) {
    return image.isNull();
}
int imageFormatOf(const ScriptImage &image) {
    return image.format();
}
int imageWidth(const ScriptImage &image) {
    return image.width();
}
int imageHeight(const ScriptImage &image) {
    return image.height();
}
int imageColorCount(const ScriptImage &image) {
    return image.colorCount();
}
QVector<QRgb> imagePalette(const ScriptImage &image) {
    return image.colorTable();
}
void setImagePalette(ScriptImage &image, const QVector<QRgb> &colors) {
    image.setColorTable(colors);
}
ScriptImage convertToRGB(const ScriptImage &image, int format, int flags) {
    return image.convertToFormat(imageFormat(format), Qt::ImageConversionFlags(flags));
}
ScriptImage convertToIndexed(const ScriptImage &image, int format, const QVector<QRgb> &colors, int flags) {
    return image.convertToFormat(imageFormat(format), colors, Qt::ImageConversionFlags(flags));
}
ScriptImage copyImage(const ScriptImage &image, int x, int y, int width, int height) {
    return image.copy(x, y, width, height);
}
void fillImage(ScriptImage &image, quint32 value) {
    image.fill(value);
}
ScriptImage mirroredImage(const ScriptImage &image, bool horizontal, bool vertical) {
    return image.mirrored(horizontal, vertical);
}
// A picture is read and written as every file of pm3 is (only a regular file is read; a file
// written replaces its old one whole, refusing a file with other names or a write-protected one).
bool imageFromFile(ScriptImage &image, const char *path, const char *format) {
    if (!path) return false;
    image = readKitImage(QString::fromUtf8(path), format);
    return !image.isNull();
}
bool imageToFile(const ScriptImage &image, const char *path, const char *format, int quality) {
    return path && writeKitImage(image, QString::fromUtf8(path), format, quality);
}
// One colour-table entry; nil outside the table.
luabind::object imageColor(lua_State *L, const ScriptImage &image, lua_Number i) {
    const int index = scriptIndex(i, image.colorCount());
    if (index < 0) return luabind::object();
    return luabind::object(L, image.color(index));
}
// Sets one entry of an indexed image's table (growing it up to that entry);
// nothing for other images or past the 256 entries an 8-bit index reaches.
void setImageColor(ScriptImage &image, lua_Number i, quint32 value) {
    if (image.isNull() || image.depth() > 8) return;
    const int index = scriptIndex(i, 1 << image.depth());
    if (index >= 0) image.setColor(index, value);
}
// One pixel as an ARGB word (an indexed image's pixel through its colour
// table); nil outside the image.
luabind::object imagePixel(lua_State *L, const ScriptImage &image, int x, int y) {
    if (!image.valid(x, y)) return luabind::object();
    return luabind::object(L, quint32(image.pixel(x, y)));
}
// Sets one pixel: a colour-table index for an indexed image, an ARGB word
// otherwise. Nothing outside the image, nor for an index past the table.
void setImagePixel(ScriptImage &image, int x, int y, quint32 value) {
    if (!image.valid(x, y)) return;
    if (image.format() == QImage::Format_Indexed8 && value >= quint32(image.colorCount())) return;
    image.setPixel(x, y, value);
}

} // namespace

luabind::scope spriteClasses() {
    using namespace luabind;
    return class_<QSprite>("Sprite")
               .enum_("share")[value("Share", 0), value("NoShare", 1), value("AskToShare", 2)]
               .enum_("palette")[value("Ignore", 0), value("OwnPalette", 1), value("AdaptImage", 2),
                                 value("SwapPalette", 3)]
               .enum_("image")[value("Default", 1), value("Remapped", 2)]
               .enum_("flags")[value("DecompressOnLoad", 1)]
               .property("index", &spriteIndex)
               .property("itemGroup", &spriteGroup, &setSpriteGroup)
               .property("itemIndex", &spriteNumber, &setSpriteNumber)
               .property("offsetX", &spriteOffsetX, &setSpriteOffsetX)
               .property("offsetY", &spriteOffsetY, &setSpriteOffsetY)
               .property("palette", &spritePalette, &setSpritePalette)
               .def("flag", &spriteFlag)
               .def("setFlag", &setSpriteFlag)
               .property("imageIsShared", &imageIsShared)
               .def("image", &spriteImage)
               .property("imageProperties", &imageProperties)
               .def("setImage", &setSpriteImage),
           class_<ScriptImage>("SpriteImage")
               .enum_("conversion")[value("Auto", 0), value("Color", 3), value("Monochrome", 2)]
               .enum_("formats")[value("Indexed", 3), value("RGB", 4), value("ARGB", 5)]
               .def(constructor<int, int, int>())
               .def(constructor<const char *, const char *>())
               .property("isNull", &imageNull)
               .property("format", &imageFormatOf)
               .property("width", &imageWidth)
               .property("height", &imageHeight)
               .property("colorCount", &imageColorCount)
               .property("palette", &imagePalette, &setImagePalette)
               .def("convertToRGB", &convertToRGB)
               .def("convertToIndexed", &convertToIndexed)
               .def("copy", &copyImage)
               .def("fill", &fillImage)
               .def("mirrored", &mirroredImage)
               .def("fromFile", &imageFromFile)
               .def("toFile", &imageToFile)
               .def("color", &imageColor)
               .def("setColor", &setImageColor)
               .def("pixel", &imagePixel)
               .def("setPixel", &setImagePixel),
           class_<QSpritePalette>("SpritePalette")
               .enum_("share")[value("Share", 0), value("NoShare", 1), value("AskToShare", 2)]
               .property("index", &paletteIndex)
               .property("itemGroup", &paletteGroup, &setPaletteGroup)
               .property("itemIndex", &paletteNumber, &setPaletteNumber)
               .property("colorCount", &paletteColorCount, &setPaletteColorCount)
               .property("colors", &paletteColors)
               .def("setColors", &setPaletteColors)
               .def("fromFile", &paletteFromFile)
               .def("toFile", &paletteToFile),
           class_<QSprites>("Sprites")
               .enum_("versions")[scriptVersions()]
               .property("version", &archiveVersion, &setArchiveVersion)
               .property("currentIndex", &archiveCurrentIndex, &setArchiveCurrentIndex)
               .property("isModified", &archiveModified)
               .property("count", &spriteCount)
               .property("paletteCount", &paletteCount)
               .def("at", &spriteAt)
               .def("add", &addSprite)
               .def("insert", &insertSprite)
               .def("remove", &removeSprite)
               .def("move", &moveSprite)
               .def("clear", &clearArchive)
               .def("find", &findSprite)
               .def("paletteAt", &paletteAt)
               .def("addPalette", &addPalette)
               .def("insertPalette", &insertPalette)
               .def("removePalette", &removePalette)
               .def("removeDuplicatePalettes", &removeDuplicatePalettes)
               .def("clearPalettes", &clearPalettes)
               .def("clearUnusedPalettes", &clearUnusedPalettes)
               .def("findPalette", &findPalette)
               .def("fromFile", &archiveFromFile)
               .def("toFile", &archiveToFile);
}
