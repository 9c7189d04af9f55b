// The About dialog's legal text names every library the shipped pm3 is linked
// with, each beside its licence: the libraries are read from the program's
// own link record (the shared libraries it needs, as readelf lists them).
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include "editor/editors/tools/aboutdlg.h"

namespace {

// The shared libraries `program` names as needed.
QStringList neededLibraries(const QString &program) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0) return {};
    QStringList names;
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    auto it = needed.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// What the legal text says for a library: its name and its licence, in one paragraph. The
// compiler's and the system's own runtime libraries have no entry of their own.
const struct {
    const char *file; // the start of the library's file name
    const char *name, *licence;
} libraries[] = {
    {"libQt5", "Qt library", "GNU Lesser General Public License"},
    {"libuchardet.", "uchardet", "Mozilla Public License"},
    {"liblua5.2.", "Lua", "MIT license"},
    {"libluabind.", "luabind", "MIT license"},
    {"libSDL-1.2.", "SDL library", "GNU Lesser General Public License"},
    {"libSDL_mixer-1.2.", "SDL_mixer", "zlib license"},
    {"libresample.", "libresample", "GNU Lesser General Public License"},
    {"libpng16.", "libpng", "libpng license"},
    {"libz.", "zlib", "zlib license"},
};
const char *const runtimes[] = {"libc.",     "libm.",    "libstdc++.", "libgcc_s.",   "libasan.",
                                "libubsan.", "libtsan.", "ld-linux",   "libpthread.", "libdl."};

} // namespace

TEST(AboutDialog, NamesEveryLibraryTheProgramLinksWithItsLicence) {
    const QStringList linked = neededLibraries(QStringLiteral(TK_BIN_DIR "/pm3"));
    ASSERT_FALSE(linked.isEmpty()) << "readelf could not read " TK_BIN_DIR "/pm3";
    AboutDlg about;
    const QStringList paragraphs = about.label->text().split(QStringLiteral("\n\n"));
    int named = 0;
    for (const QString &file : linked) {
        SCOPED_TRACE(file.toStdString());
        bool runtime = false;
        for (const char *r : runtimes)
            runtime = runtime || file.startsWith(QLatin1String(r));
        if (runtime) continue;
        const auto *entry = std::find_if(std::begin(libraries), std::end(libraries), [&](const auto &l) {
            return file.startsWith(QLatin1String(l.file));
        });
        ASSERT_NE(entry, std::end(libraries)) << "pm3 links a library the legal text has no entry for";
        bool told = false;
        for (const QString &p : paragraphs)
            told =
                told || (p.contains(QLatin1String(entry->name)) && p.contains(QLatin1String(entry->licence)));
        EXPECT_TRUE(told) << entry->name << " with the " << entry->licence;
        ++named;
    }
    EXPECT_GE(named, 8);
}
