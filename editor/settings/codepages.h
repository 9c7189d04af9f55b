// Code pages. Index 0 is the system code page; index i > 0 is entry i - 1 of
// the editor's codec list.
#ifndef PM3_SETTINGS_CODEPAGES_H
#define PM3_SETTINGS_CODEPAGES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

QStringList codecList();
int codecIndex(const char *name);
QString codecName(int index);
QByteArray encodeText(const QString &text, int index);
// Detects the character set of `bytes` and decodes them with it; falls back on
// the codec of `hint` (0 when beyond the list), then on the locale's codec.
// `used`, when given, receives the index of the codec used.
QString decodeText(const QByteArray &bytes, int hint, int *used = nullptr);

#endif
