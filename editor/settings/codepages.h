// Code pages and the natural order of file names.
//
// A code page number is what documents, dialogs and the setting
// "default_codepage" store: 0 is the system code page (the locale's codec),
// n >= 1 is entry n - 1 of the code page list, the names of the codecs the
// platform offers (in the platform's order, "System" left out). Valid numbers
// run from 0 to codecCount() - 1.
#ifndef PM3_SETTINGS_CODEPAGES_H
#define PM3_SETTINGS_CODEPAGES_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTextCodec;

// Builds the code page list. Start-up calls it once, before any document is
// opened; the list is also built on first use.
void initCodecList();
// The code page list (entry n - 1 is code page n).
const QList<QByteArray> &codecList();
// The list's length plus one (for the system code page).
int codecCount();
// The name of a code page: the translated "System" for 0, else the entry's name.
// Dialogs fill their choices with the names of 0 .. codecCount() - 1, so a
// choice's index is a code page number.
QString codecName(int index);
// The code page whose entry equals the name exactly (case-sensitive); 0 when none.
int codecIndex(const char *name);

// The codec of code page `index` (the locale's for 0, and for a number beyond
// the list or whose codec the platform cannot build).
QTextCodec *pageCodec(int index);
// The text encoded with code page `index` (the locale's codec for 0), with the
// byte-order mark the codec writes (UTF-16 and UTF-32).
QByteArray encodeText(const QString &text, int index);
// The text in the codec without a byte-order mark (what a stateful code page
// writes before its first character stays).
QByteArray encodeWithoutMark(const QString &text, QTextCodec *codec);
// The codec to read `bytes` with: the charset the detector finds in them when
// the platform has a codec of that name, else the codec of code page `hint`
// (0 when beyond the list), else the locale's codec. The hint only decides
// when detection gives no usable name, with one exception: text in UTF-16 or
// UTF-32 without a byte-order mark looks to the detector like one-byte text
// with NUL bytes, so a hint of such a page is taken for bytes that hold NUL
// bytes (whether they read whole in it is unreadableReason's to say). A
// byte-order mark names the byte order: the codec of UTF-16 or UTF-32 chosen
// for bytes that begin with one is the page of that order (UTF-16BE,
// UTF-16LE, UTF-32BE, UTF-32LE).
QTextCodec *detectCodec(const QByteArray &bytes, int hint);
// The size of the code units of a codec: 2 for UTF-16, 4 for UTF-32 (their
// bytes come in units of that size), 1 for every other.
int codeUnitSize(QTextCodec *codec);
// Why `bytes` cannot be read in the codec, or an empty text when they can.
// Bytes in UTF-16 or UTF-32 must be whole code units (after a byte-order mark)
// that make characters: no surrogate alone, nothing beyond U+10FFFF. In every
// other code page any bytes read (what it cannot decode shows as replacement
// characters).
QString unreadableReason(const QByteArray &bytes, QTextCodec *codec);
// The bytes decoded with the codec detectCodec chooses; `used`, when given,
// receives that codec's code page number (0 when it is not in the list), and
// `codec` the codec itself.
QString decodeText(const QByteArray &bytes, int hint, int *used = nullptr, QTextCodec **codec = nullptr);

// Natural order of file names, so that img2.png comes before img10.png: a name
// ending in digits (before one extension of letters only) compares by the text
// before the digits (by UTF-16 code unit: upper case first, folders take part),
// then by the digits' value (0 when too large for a signed 32-bit number); a
// name without such digits compares by its whole text with the value 0.
bool fileNameLessThan(const QString &a, const QString &b);
// Sorts the names in place in that order (names that neither precedes, such as
// img01.png and img1.png, end in no defined relative order).
void sortFileNames(QStringList &names);

#endif
