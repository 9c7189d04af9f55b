// Code pages: the numbered list, encodings detected in text of three scripts,
// the hint that decides when nothing is detected, and the natural order of
// file names.
#include <gtest/gtest.h>

#include <QTextCodec>

#include "editor/settings/codepages.h"

namespace {

TEST(CodePages, NumbersTheCodecsThePlatformOffers) {
    initCodecList();
    QList<QByteArray> offered = QTextCodec::availableCodecs();
    offered.removeAll("System");
    EXPECT_EQ(codecCount(), offered.size() + 1);
    EXPECT_EQ(codecName(0), QStringLiteral("System"));
    for (const char *name : {"UTF-8", "windows-1251", "Shift_JIS", "ISO-8859-5"}) {
        SCOPED_TRACE(name);
        const int n = codecIndex(name);
        EXPECT_EQ(n, offered.indexOf(name) + 1);
        EXPECT_EQ(codecName(n), QLatin1String(name));
    }
    // Names compare exactly: another letter case is no code page.
    EXPECT_EQ(codecIndex("utf-8"), 0);
    EXPECT_EQ(codecIndex("SHIFT_JIS"), 0);
    EXPECT_EQ(codecIndex(nullptr), 0);
    EXPECT_EQ(encodeText(QString::fromUtf8("\xd0\x94"), codecIndex("windows-1251")), QByteArray("\xc4"));
}

// Text of three scripts in three encodings is read as it was written, and the
// code page that read it is reported, whatever the hint.
TEST(CodePages, DetectsTheEncodingOfText) {
    struct Case {
        const char *codec;
        const char *utf8;
    };
    const Case cases[] = {
        {"UTF-8", "[Info]\nname = \"L\xc3\xa9on\"\n; Le c\xc5\x93ur de l'\xc3\xa9t\xc3\xa9 "
                  "d\xc3\xa9\xc3\xa7u, o\xc3\xb9 "
                  "est la fen\xc3\xaatre? Tr\xc3\xa8s bien, \xc3\xa0 bient\xc3\xb4t. \xc3\x89l\xc3\xa8ve, "
                  "gar\xc3\xa7on, "
                  "for\xc3\xaat, h\xc3\xb4pital.\n"},
        {"windows-1251",
         "; \xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
         "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
         "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
         "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba, \xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5"
         "\xd0\xb9 \xd1\x87\xd0\xb0\xd1\x8e. \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, "
         "\xd0\xba\xd0\xb0\xd0\xba \xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb0?\n"},
        {"Shift_JIS",
         "; \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88"
         "\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe3\x83\x86\xe3\x82\xb9"
         "\xe3\x83\x88\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xe3\x81\xa7\xe3\x80\x81\xe6\x96\x87\xe5\xad\x97"
         "\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x89\xe3\x82\x92\xe7\xa2\xba\xe3\x81\x8b\xe3\x82\x81\xe3\x81\xbe"
         "\xe3\x81\x99\xe3\x80\x82\n"},
    };
    const int hints[] = {0, codecIndex("ISO-8859-5"), codecCount() + 5};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        const QString text = QString::fromUtf8(c.utf8);
        const QByteArray bytes = QTextCodec::codecForName(c.codec)->fromUnicode(text);
        for (int hint : hints) {
            SCOPED_TRACE(hint);
            EXPECT_EQ(detectCodec(bytes, hint), QTextCodec::codecForName(c.codec));
            int used = -1;
            EXPECT_EQ(decodeText(bytes, hint, &used), text);
            EXPECT_EQ(used, codecIndex(c.codec));
        }
    }
}

// Where the detector finds nothing, the hint's codec reads the bytes; a hint
// beyond the list (or below 0) counts as 0, the locale's codec.
TEST(CodePages, HintDecidesWhenNothingIsDetected) {
    const int cyrillic = codecIndex("ISO-8859-5");
    ASSERT_GT(cyrillic, 0);
    const QByteArray nothing;
    EXPECT_EQ(detectCodec(nothing, cyrillic), QTextCodec::codecForName("ISO-8859-5"));
    int used = -1;
    decodeText(nothing, cyrillic, &used);
    EXPECT_EQ(used, cyrillic);
    // the last code page of the list is a hint like any other; one past it is none
    const int last = codecCount() - 1;
    EXPECT_EQ(detectCodec(nothing, last), QTextCodec::codecForName(codecList().last()));
    for (int hint : {0, codecCount(), codecCount() + 100, -1}) {
        SCOPED_TRACE(hint);
        EXPECT_EQ(detectCodec(nothing, hint), QTextCodec::codecForLocale());
        decodeText(nothing, hint, &used);
        EXPECT_EQ(used, codecIndex(QTextCodec::codecForLocale()->name().constData()));
    }
}

TEST(CodePages, SortsFileNamesNaturally) {
    struct Case {
        const char *a, *b;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        {"img2.png", "img10.png", true, false},
        {"img1.png", "img2.png", true, false},
        {"img007.png", "img10.png", true, false},
        // An extension with digits is no extension: the prefixes are
        // "song10.mp" and "song9.mp", which compare as text.
        {"song10.mp3", "song9.mp3", true, false},
        {"song1.mp3", "song1.mp10", true, false},
        // Different prefixes compare as text, upper case first.
        {"B10.png", "a1.png", true, false},
        {"b/img1.png", "a/img2.png", false, true},
        // No trailing digits: the whole name with the number 0.
        {"icon1.png", "icon.png", true, false},
        {"icon.png", "icon.png", false, false},
        // Digits in the middle are text.
        {"a12b3", "a2b3", true, false},
        // A number too large for 32 bits reads as 0.
        {"img99999999999.png", "img1.png", true, false},
        // Neither precedes: equal prefix and number.
        {"img01.png", "img1.png", false, false},
        {"a1.png", "a1.bmp", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(fileNameLessThan(QLatin1String(c.a), QLatin1String(c.b)), c.aFirst);
        EXPECT_EQ(fileNameLessThan(QLatin1String(c.b), QLatin1String(c.a)), c.bFirst);
    }

    QStringList names = {QStringLiteral("img10.png"), QStringLiteral("img2.png"), QStringLiteral("img1.png"),
                         QStringLiteral("Img3.png"), QStringLiteral("img20.pcx")};
    sortFileNames(names);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Img3.png"), QStringLiteral("img1.png"), QStringLiteral("img2.png"),
                           QStringLiteral("img10.png"), QStringLiteral("img20.pcx")}));
}

} // namespace
