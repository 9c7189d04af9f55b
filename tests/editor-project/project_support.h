// Fixtures of the project tests, written by code: a character (definition, a
// 2.01 sprite archive, animations, commands, two state files, a sound archive
// and two palettes) and a stage whose action groups live in its definition.
#ifndef PM3_TESTS_EDITOR_PROJECT_PROJECT_SUPPORT_H
#define PM3_TESTS_EDITOR_PROJECT_PROJECT_SUPPORT_H

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstdint>
#include <vector>

#include "editor/model/qrgbpalette.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "tests/editor-project/animations_support.h"
#include "tools/gen/genfiles.h"

namespace fixture {

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeWholeFile(path, bytes)) ADD_FAILURE() << "cannot write " << path.toStdString();
}

// Text with CR LF line ends, as the editor writes it.
inline QByteArray crlf(const QString &text) {
    return text.toUtf8().replace("\n", "\r\n");
}

// 256 colours, entry i = (i + salt, 255 - i, 3 i).
inline QRGBPal palette(int salt) {
    QRGBPal p;
    for (int i = 0; i < 256; ++i)
        p[i] = QRGBAColor(quint8(i + salt), quint8(255 - i), quint8(3 * i), 255);
    p[0].alpha = 0; // colour 0 is the transparent one, as every palette of an archive keeps it
    return p;
}

inline void writePalette(const QString &path, int salt) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QRGBPal p = palette(salt);
    QRGBPalette writer(&p);
    if (!writer.toFile(path)) ADD_FAILURE() << "cannot write " << path.toStdString();
}

// An indexed picture with a frame of colour 0 (transparent) around a pattern.
inline QImage picture(int width, int height, int seed) {
    QImage img(width, height, QImage::Format_Indexed8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.scanLine(y)[x] = (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                                     ? 0
                                     : uchar(1 + (x + 2 * y + seed) % 200);
    return img;
}

inline QSprite *addSprite(QSprites &sprites, quint32 group, quint32 number, QPoint axis, QSpritePalette *pal,
                          const QImage &image) {
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(group, number), axis, pal, 0);
    s->setImage(image, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    return s;
}

// A sprite archive of version 2.01: a palette (1,1) and four sprites.
inline void writeSprites(const QString &path) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal p = palette(7);
    QSpritePalette *pal = sprites.addRGBPalette(&p, false, 1, 1);
    addSprite(sprites, 0, 0, QPoint(10, 30), pal, picture(20, 30, 1));
    addSprite(sprites, 0, 1, QPoint(12, 28), pal, picture(24, 28, 2));
    addSprite(sprites, 200, 0, QPoint(5, 5), pal, picture(10, 10, 3));
    addSprite(sprites, 9000, 0, QPoint(0, 0), pal, picture(8, 8, 4));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!sprites.toFile(path, QSprites::Version_201)) ADD_FAILURE() << "cannot write " << path.toStdString();
}

// A 16-bit mono PCM WAV image of `frames` samples at 11025 Hz, by the kit's WAV writer.
inline QByteArray wav(int frames, int seed) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(int16_t((i * 97 + seed * 131) % 2000 - 1000));
    const std::vector<uint8_t> image = gen::MonoWav16(11025, samples);
    return QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size()));
}

inline void writeSounds(const QString &path) {
    QSounds sounds(nullptr, 0, false);
    sounds.append();
    sounds.setSubItem(0, QSubItem(0, 0));
    sounds.setSample(0, wav(400, 1));
    sounds.append();
    sounds.setSubItem(1, QSubItem(5, 2));
    sounds.setSample(1, wav(300, 2));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!sounds.toFile(path)) ADD_FAILURE() << "cannot write " << path.toStdString();
}

inline const char *characterAir() {
    return "; Standing\n"
           "[Begin Action 0]\n"
           "Clsn2Default: 1\n"
           "  Clsn2[0] = -10, -30, 10, 0\n"
           "0,0, 0,0, 10\n"
           "0,1, 0,0, 10\n"
           "\n"
           "; Walking\n"
           "[Begin Action 20]\n"
           "LoopStart\n"
           "0,1, 2,0, 6, H\n"
           "0,0, 2,0, 7\n";
}

inline const char *characterCmd() {
    return "[Command]\n"
           "name = \"fireball\"\n"
           "command = ~D, DF, F, x\n"
           "\n"
           "[Statedef -1]\n";
}

// The character "hero" in `folder`: the definition names two palettes, two
// state files (one in a subfolder) and the other files.
inline QString
writeCharacter(const QString &folder, const QString &extraFiles = QString(),
               const QString &palettes = QStringLiteral("pal1 = pal/hero1.act\npal2 = pal/hero2.act\n")) {
    const QString def = folder + QStringLiteral("/hero.def");
    writeFile(def, crlf(QStringLiteral("; the test character\n"
                                       "[Info]\n"
                                       "name = \"Hero\"\n"
                                       "tarkoversion = 1.1\n"
                                       "\n"
                                       "[Files]\n"
                                       "cmd = hero.cmd\n"
                                       "cns = hero.cns\n"
                                       "st = states\\extra.cns\n"
                                       "sprite = hero.sff\n"
                                       "anim = hero.air\n"
                                       "sound = hero.snd\n") +
                        palettes + extraFiles));
    writeSprites(folder + QStringLiteral("/hero.sff"));
    writeSounds(folder + QStringLiteral("/hero.snd"));
    writePalette(folder + QStringLiteral("/pal/hero1.act"), 1);
    writePalette(folder + QStringLiteral("/pal/hero2.act"), 2);
    writeFile(folder + QStringLiteral("/hero.air"), crlf(QString::fromLatin1(characterAir())));
    writeFile(folder + QStringLiteral("/hero.cmd"), crlf(QString::fromLatin1(characterCmd())));
    writeFile(folder + QStringLiteral("/hero.cns"),
              crlf(QStringLiteral("[Statedef 0]\ntype = S\n\n[State 0, 1]\n"
                                  "type = ChangeAnim\ntrigger1 = 1\nvalue = 0\n")));
    writeFile(folder + QStringLiteral("/states/extra.cns"),
              crlf(QStringLiteral(
                  "[Statedef 20]\ntype = S\n\n[State 20, 1]\ntype = VelSet\ntrigger1 = 1\nx = 1\n")));
    return def;
}

// The stage "forest": its definition names the sprite archive as stages\forest.sff
// and holds two action groups.
inline QString writeStage(const QString &folder) {
    const QString def = folder + QStringLiteral("/forest.def");
    writeFile(def, crlf(QStringLiteral("[Info]\n"
                                       "name = \"Forest\"\n"
                                       "\n"
                                       "[BGdef]\n"
                                       "spr = stages\\forest.sff\n"
                                       "debugbg = 0\n"
                                       "\n"
                                       "[BG Trees]\n"
                                       "type = anim\n"
                                       "actionno = 10\n"
                                       "SPR=other.sff\n"
                                       "\n"
                                       "[Begin Action 10]\n"
                                       "0,0, 0,0, 8\n"
                                       "0,1, 0,0, 8\n"
                                       "\n"
                                       "[Begin Action 11]\n"
                                       "200,0, 0,0, -1\n")));
    writeSprites(folder + QStringLiteral("/forest.sff"));
    return def;
}

// Every file under a folder (relative names, sorted).
inline QStringList filesUnder(const QString &folder) {
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            for (const QString &inner : filesUnder(info.absoluteFilePath()))
                out << info.fileName() + QLatin1Char('/') + inner;
        } else {
            out << info.fileName();
        }
    }
    return out;
}

// The dated backup folders under "backup/" of a folder.
inline QStringList backupFolders(const QString &folder) {
    return QDir(folder + QStringLiteral("/backup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Sets the modification time of every file under a folder far back, so that a
// later write shows.
inline void ageFiles(const QString &folder) {
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    for (const QString &name : filesUnder(folder)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(old, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "cannot age " << name.toStdString();
    }
}

inline QStringList writtenSince2001(const QString &folder) {
    QStringList out;
    for (const QString &name : filesUnder(folder))
        if (QFileInfo(folder + QLatin1Char('/') + name).lastModified().date().year() > 2001) out << name;
    return out;
}

} // namespace fixture

#endif
