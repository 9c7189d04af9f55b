// Saves the picture of an X window of any process as PNG, for the tests that
// look at a running program: window_grab <window id> <file.png>. Exit code 0
// when the picture was written.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_grab <window id> <file.png>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId id = WId(QByteArray(argv[1]).toULongLong(&ok, 0));
    if (!ok || !app.primaryScreen()) return 1;
    const QPixmap picture = app.primaryScreen()->grabWindow(id);
    return !picture.isNull() && picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
