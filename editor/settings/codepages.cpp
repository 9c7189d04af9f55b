/*
 * Converts text between bytes and QString by numbered code pages, and sorts file names by their
 * trailing number. Number 0 stands for the locale's codec and number n for entry n - 1 of one
 * shared list, filled from Qt on first use. Reading goes through detectCodec, which weighs the
 * caller's hint against byte-order marks and uchardet's guess; writing goes through encodeText,
 * which builds UTF-32 itself. unreadableReason is a separate check of UTF-16 and UTF-32 bytes that
 * callers make themselves, as decodeText does not run it.
 */
#include "editor/settings/codepages.h"

#include <QObject>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <uchardet.h>

namespace {

// The list is a function-local static, so it exists from the first call on, whatever the order in
// which other statics are set up.
QList<QByteArray> &list() {
    static QList<QByteArray> names;
    return names;
}

// The codec of a code page number; the locale's for 0 and for a number whose
// codec the platform cannot build.
QTextCodec *codecAt(int index) {
    const QList<QByteArray> &names = codecList();
    if (index <= 0 || index > names.size()) return QTextCodec::codecForLocale();
    QTextCodec *codec = QTextCodec::codecForName(names.at(index - 1));
    return codec ? codec : QTextCodec::codecForLocale();
}

// The inverse of codecAt's numbering: the name at list position 0 gives 1, and a name that is not
// listed gives 0, the locale's number.
int positionOf(const QByteArray &name) {
    const int pos = codecList().indexOf(name);
    return pos < 0 ? 0 : pos + 1;
}

// MIB numbers from the IANA character set registry, as QTextCodec::mibEnum() reports them. The
// forms without BE or LE leave the byte order open.
enum : int {
    MibUtf16BE = 1013,
    MibUtf16LE = 1014,
    MibUtf16 = 1015,
    MibUtf32 = 1017,
    MibUtf32BE = 1018,
    MibUtf32LE = 1019
};

bool startsWith(const QByteArray &bytes, const char *mark, int size) {
    return bytes.size() >= size && std::memcmp(bytes.constData(), mark, size_t(size)) == 0;
}

// The byte-order mark the bytes begin with, for a codec of code units of `unit` bytes: its
// size (0 for none) and whether it names the big-endian order.
int byteOrderMark(const QByteArray &bytes, int unit, bool *bigEndian) {
    const char *big = unit == 4 ? "\0\0\xFE\xFF" : "\xFE\xFF";
    const char *little = unit == 4 ? "\xFF\xFE\0\0" : "\xFF\xFE";
    // Single-byte codecs have no mark to look for; bigEndian is left untouched here, so callers
    // set it beforehand.
    if (unit < 2) return 0;
    *bigEndian = startsWith(bytes, big, unit);
    // The conditional applies to the whole "or": either mark gives the unit size, which is also
    // the mark's length in bytes.
    return *bigEndian || startsWith(bytes, little, unit) ? unit : 0;
}

// Whether the codec writes code units big-endian (when it is left to choose).
bool writesBigEndian(QTextCodec *codec) {
    QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
    // A line feed is 00 0A in big-endian UTF-16 and 0A 00 in little-endian, so a zero first byte
    // tells the order. IgnoreHeader keeps a mark from taking that place.
    const QByteArray lf = encoder.fromUnicode(QStringLiteral("\n"));
    return !lf.isEmpty() && lf.at(0) == '\0';
}

} // namespace

// Clearing first keeps a second call from listing names twice. "System" is left out because number
// 0 already covers it.
void initCodecList() {
    QList<QByteArray> &names = list();
    names.clear();
    const QList<QByteArray> offered = QTextCodec::availableCodecs();
    for (const QByteArray &name : offered)
        if (name != "System") names.append(name);
}

const QList<QByteArray> &codecList() {
    if (list().isEmpty()) initCodecList();
    return list();
}

// One more than the list, for the locale's entry at 0; valid numbers run from 0 to codecCount() -
// 1.
int codecCount() {
    return codecList().size() + 1;
}

QString codecName(int index) {
    const QList<QByteArray> &names = codecList();
    if (index <= 0 || index > names.size()) return QObject::tr("System");
    return QString::fromLatin1(names.at(index - 1));
}

int codecIndex(const char *name) {
    if (!name) return 0;
    return positionOf(QByteArray(name));
}

QTextCodec *pageCodec(int index) {
    return codecAt(index);
}

// For all but UTF-32 the codec's own fromUnicode decides about a mark. UTF-32 always gets one
// here, in the order the codec itself would write.
QByteArray encodeText(const QString &text, int index) {
    QTextCodec *codec = codecAt(index);
    if (codeUnitSize(codec) != 4) return codec->fromUnicode(text);
    // The lengths are given because the marks contain zero bytes, which would end a plain C string
    // early.
    const QByteArray mark =
        writesBigEndian(codec) ? QByteArray("\0\0\xFE\xFF", 4) : QByteArray("\xFF\xFE\0\0", 4);
    return mark + encodeWithoutMark(text, codec);
}

QByteArray encodeWithoutMark(const QString &text, QTextCodec *codec) {
    if (codeUnitSize(codec) != 4) {
        QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
        return encoder.fromUnicode(text);
    }
    // UTF-32 by hand: Qt's encoder leaves a unit of garbage at the end of text
    // that holds characters beyond U+FFFF
    const bool big = writesBigEndian(codec);
    // toUcs4 joins surrogate pairs, so each element is one character and takes exactly four bytes.
    const QVector<uint> characters = text.toUcs4();
    QByteArray out(characters.size() * 4, '\0');
    // k counts bytes from the lowest. U+1F600 becomes 00 01 F6 00 in big-endian order, where k = 0
    // lands at offset 3, and 00 F6 01 00 in little-endian.
    for (int i = 0; i < characters.size(); ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + (big ? 3 - k : k)] = char((characters.at(i) >> (8 * k)) & 0xFF);
    return out;
}

// A null codec counts as single-byte, which lets detectCodec pass a missing hint straight in.
int codeUnitSize(QTextCodec *codec) {
    switch (codec ? codec->mibEnum() : 0) {
    case MibUtf16BE:
    case MibUtf16LE:
    case MibUtf16:
        return 2;
    case MibUtf32:
    case MibUtf32BE:
    case MibUtf32LE:
        return 4;
    default:
        return 1;
    }
}

// An empty result means no fault was found; single-byte and multi-byte codecs such as UTF-8 are
// not examined.
QString unreadableReason(const QByteArray &bytes, QTextCodec *codec) {
    const int unit = codeUnitSize(codec);
    if (unit == 1) return QString();
    bool big = false;
    const int mark = byteOrderMark(bytes, unit, &big);
    // Without a mark the bytes are taken in the order the codec would write.
    if (!mark) big = writesBigEndian(codec);
    const qint64 size = bytes.size() - mark;
    if (size % unit != 0)
        return (mark ? QObject::tr(
                           "its %1 bytes after the byte-order mark are not a whole number of %2-byte units")
                     : QObject::tr("its %1 bytes are not a whole number of %2-byte units"))
            .arg(size)
            .arg(unit);
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + mark;
    // Puts one unit together in the chosen order: the bytes D8 3D give D83D when big, 3DD8 when
    // little.
    auto value = [&](qint64 at) {
        quint32 v = 0;
        for (int i = 0; i < unit; ++i)
            v |= quint32(p[at + i]) << (8 * (big ? unit - 1 - i : i));
        return v;
    };
    for (qint64 at = 0; at < size; at += unit) {
        const quint32 v = value(at);
        // Positions in the messages count from the start of the bytes, mark included.
        const qint64 byte = mark + at;
        if (unit == 4) {
            if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000))
                return QObject::tr("the unit at byte %1 (%2) is no character")
                    .arg(byte)
                    .arg(v, 8, 16, QLatin1Char('0'));
        } else if (v >= 0xDC00 && v < 0xE000) {
            return QObject::tr("the unit at byte %1 (%2) is the second half of a character without its first")
                .arg(byte)
                .arg(v, 4, 16, QLatin1Char('0'));
        } else if (v >= 0xD800 && v < 0xDC00) {
            // At the end of the text the 0 fails the range test below, so a first half standing
            // last is reported too.
            const quint32 next = at + unit < size ? value(at + unit) : 0;
            if (next < 0xDC00 || next >= 0xE000)
                return QObject::tr(
                           "the unit at byte %1 (%2) is the first half of a character without its second")
                    .arg(byte)
                    .arg(v, 4, 16, QLatin1Char('0'));
            // Steps over the second half, which would otherwise be reported as standing alone on
            // the next turn.
            at += unit;
        }
    }
    return QString();
}

QTextCodec *detectCodec(const QByteArray &bytes, int hint) {
    // The unsigned comparison also turns a negative hint into 0, keeping the at() below in range.
    if (unsigned(hint) > unsigned(codecList().size())) hint = 0;
    QTextCodec *hinted = hint != 0 ? QTextCodec::codecForName(codecList().at(hint - 1)) : nullptr;
    QTextCodec *codec = nullptr;
    bool big = false;
    const int hintUnit = codeUnitSize(hinted);
    // A hinted UTF-16 or UTF-32 wins over detection only when its mark is absent and a zero byte
    // occurs, as it does in such text holding ASCII characters.
    if (hintUnit > 1 && !byteOrderMark(bytes, hintUnit, &big) && bytes.contains('\0')) codec = hinted;
    if (!codec) {
        if (uchardet_t detector = uchardet_new()) {
            if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
                uchardet_data_end(detector);
                const char *charset = uchardet_get_charset(detector);
                // uchardet gives an empty name when it cannot decide; a name Qt has no codec for
                // also leaves codec null, and the hint is tried next.
                if (charset && *charset) codec = QTextCodec::codecForName(charset);
            }
            uchardet_delete(detector);
        }
    }
    if (!codec) codec = hinted;
    if (!codec) codec = QTextCodec::codecForLocale();
    // UTF-16 and UTF-32 of either order read as the order a byte-order mark names
    const int mib = codec->mibEnum();
    if ((mib == MibUtf16 || mib == MibUtf32) && byteOrderMark(bytes, codeUnitSize(codec), &big)) {
        // For example, FE FF at the start with plain UTF-16 selects UTF-16BE. If Qt lacks the
        // ordered codec, the general one stays.
        const int ordered =
            mib == MibUtf16 ? (big ? MibUtf16BE : MibUtf16LE) : (big ? MibUtf32BE : MibUtf32LE);
        if (QTextCodec *c = QTextCodec::codecForMib(ordered)) codec = c;
    }
    return codec;
}

QString decodeText(const QByteArray &bytes, int hint, int *used, QTextCodec **chosen) {
    QTextCodec *codec = detectCodec(bytes, hint);
    if (used) *used = codec->name() == "System" ? 0 : positionOf(codec->name());
    if (chosen) *chosen = codec;
    return codec->toUnicode(bytes);
}

namespace {

// The text before a name's trailing number, and the number.
struct NameKey {
    QString prefix;
    int number = 0;
};

NameKey nameKey(const QString &name) {
    // Matches digits at the end, with an optional extension of letters only: "walk12.png" gives
    // the prefix "walk" and 12, the extension being dropped. "walk.png" has no match and stays
    // whole.
    static const QRegularExpression trailing(QStringLiteral("(\\d+)(?:\\.[a-zA-Z]+)?\\z"));
    const QRegularExpressionMatch m = trailing.match(name);
    if (!m.hasMatch()) return NameKey{.prefix = name, .number = 0};
    bool ok = false;
    const int number = m.captured(1).toInt(&ok, 10);
    // Digits too large for an int make toInt fail, and the number counts as 0.
    return NameKey{.prefix = name.left(m.capturedStart(0)), .number = ok ? number : 0};
}

} // namespace

// Prefixes are compared first and numbers only when these are equal, so "walk2.png" comes before
// "walk10.png".
bool fileNameLessThan(const QString &a, const QString &b) {
    const NameKey ka = nameKey(a), kb = nameKey(b);
    const int order = ka.prefix.compare(kb.prefix);
    return order < 0 || (order == 0 && ka.number < kb.number);
}

void sortFileNames(QStringList &names) {
    std::sort(names.begin(), names.end(), fileNameLessThan);
}
