// Saves the picture of an X window of any process as PNG, for the tests that
// look at a running program: window_grab <window id> <file.png>. Exit code 0
// when the picture was written.
// Without arguments it serves grabs one after the other, so that a test that
// waits for a picture to settle pays one start: each line "<window id>
// <file.png>" read from standard input is answered with a line "0" when the
// picture was written, "1" when not; the program ends with its input.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

bool grab(QGuiApplication &app, const char *window, const QString &file) {
    bool ok = false;
    const WId id = WId(QByteArray(window).toULongLong(&ok, 0));
    if (!ok || !app.primaryScreen()) return false;
    const QPixmap picture = app.primaryScreen()->grabWindow(id);
    return !picture.isNull() && picture.save(file);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 1) {
        std::fprintf(stderr, "usage: window_grab <window id> <file.png>\n       window_grab < requests\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc == 3) return grab(app, argv[1], QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        char *space = std::strchr(line, ' ');
        const bool written = space && (*space = '\0', grab(app, line, QString::fromLocal8Bit(space + 1)));
        std::printf("%d\n", written ? 0 : 1);
        std::fflush(stdout);
    }
    return 0;
}
