// Animation text lines: the five line recognisers, the reading of each line
// into its element and the writing of each line from its element's values.
#include <QRegularExpression>

#include "editor/model/qtextlexer.h"
#include "editor/project/qanimations.h"

namespace {
bool sameWord(const QElementToken &token, const char *word) {
    return token.type == QTextLexer::Identifier &&
           token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The number of the line's own tokens (the end-of-line markers not counted).
int lineTokenCount(const QElementTokens &tokens) {
    int n = 0;
    while (n < tokens.size() && tokens.at(n)->type != QTextLexer::EndOfLine)
        ++n;
    return n;
}

// A missing token and text that is no 32-bit number both read as 0, so a short line still gets a
// value for each column.
int int32At(const QElementTokens &tokens, int i) {
    return i < tokens.size() ? tokens.at(i)->text.toInt() : 0;
}

// A 16-bit signed value; text outside that range reads as 0.
int int16At(const QElementTokens &tokens, int i) {
    bool ok = false;
    const int v = i < tokens.size() ? tokens.at(i)->text.toInt(&ok) : 0;
    return ok && v >= -32768 && v <= 32767 ? v : 0;
}

// Six significant digits without trailing zeros: 1.0 gives 1, and 0.33333333 gives 0.333333.
// Digits beyond that are lost in the written line.
QString number(double v) {
    return QString::number(v, 'g', 6);
}
} // namespace

// ------------------------------------------------------------------ recognisers

bool AnimReg::match(int index, const QElementToken &t) {
    // `index` is the token's place in the line. [Begin Action 200] fills places 0 to 4, and from
    // place 5 on only the end of the line is accepted. QAnimation::parse() relies on the number
    // standing at place 3.
    switch (index) {
    case 0:
        return t.type == QTextLexer::LBracket;
    case 1:
        return sameWord(t, "begin");
    case 2:
        return sameWord(t, "action");
    case 3:
        return t.type == QTextLexer::Integer;
    case 4:
        return t.type == QTextLexer::RBracket;
    default:
        return t.type == QTextLexer::EndOfLine;
    }
}

// Integers stand at even places and commas at odd ones, as in 0,1, 5,3, 7. Whatever follows place
// 8 is accepted unseen, since QAnimationFrame::parse() sorts out the optional columns.
bool FrameReg::match(int index, const QElementToken &t) {
    if (index > 8) return true;
    return t.type == (index % 2 == 0 ? QTextLexer::Integer : QTextLexer::Comma);
}

bool InterFrameReg::match(int index, const QElementToken &t) {
    switch (index) {
    case 0:
        // Place 0 leaves its finding in a member that place 1 reads, so the tokens of a line have
        // to be offered in order, starting from place 0.
        interpolate = sameWord(t, "interpolate");
        return interpolate || sameWord(t, "loopstart");
    case 1:
        if (!interpolate) return t.type == QTextLexer::EndOfLine;
        return t.text.compare(QLatin1String("blend"), Qt::CaseInsensitive) == 0 ||
               t.text.compare(QLatin1String("angle"), Qt::CaseInsensitive) == 0 ||
               t.text.compare(QLatin1String("scale"), Qt::CaseInsensitive) == 0 ||
               t.text.compare(QLatin1String("offset"), Qt::CaseInsensitive) == 0;
    default:
        return t.type == QTextLexer::EndOfLine;
    }
}

bool CLSNDeclReg::match(int index, const QElementToken &t) {
    switch (index) {
    case 0:
        return sameWord(t, "clsn2default") || sameWord(t, "clsn2") || sameWord(t, "clsn1") ||
               sameWord(t, "clsn1default");
    case 1:
        return t.type == QTextLexer::Colon;
    case 2:
        return t.type == QTextLexer::Integer;
    default:
        return t.type == QTextLexer::EndOfLine;
    }
}

// In Clsn2[0] = 1, 2, 3, 4 the box number is at place 2 and the coordinates are at 5, 7, 9 and 11,
// where QCollisionBox::parse() reads them. Just the start of the word is tested: when the line is
// written again, Clsn1 or Clsn2 comes from the declaration.
bool CLSNReg::match(int index, const QElementToken &t) {
    switch (index) {
    case 0:
        return t.type == QTextLexer::Identifier &&
               t.text.startsWith(QLatin1String("clsn"), Qt::CaseInsensitive);
    case 1:
        return t.type == QTextLexer::LBracket;
    case 3:
        return t.type == QTextLexer::RBracket;
    case 4:
        return t.type == QTextLexer::Equal;
    case 2:
    case 5:
    case 7:
    case 9:
    case 11:
        return t.type == QTextLexer::Integer;
    case 6:
    case 8:
    case 10:
        return t.type == QTextLexer::Comma;
    default:
        return t.type == QTextLexer::EndOfLine;
    }
}

// ------------------------------------------------------------------ reading

void QAnimation::parse(const QElementTokens &tokens) {
    number_ = int32At(tokens, 3);
}

// Reads the five fixed columns from their known places, then walks `k` over the optional ones:
// flip, blend, two scales and angle. Between columns `k` stands on a comma, so a step of one lands
// on the next column. In 0,0, 0,0, 5, , A, 2 place 10 is a comma because the flip is empty, the
// blend A is at 11, its comma at 12 and scaleX at 13.
void QAnimationFrame::parse(const QElementTokens &tokens) {
    const int n = lineTokenCount(tokens);
    auto isWord = [&](int k) { return k < n && tokens.at(k)->type == QTextLexer::Identifier; };
    spriteGroup_ = int16At(tokens, 0);
    spriteIndex_ = int16At(tokens, 2);
    offsetX_ = int32At(tokens, 4);
    offsetY_ = int32At(tokens, 6);
    time_ = int32At(tokens, 8);

    // Each optional column is found by counting commas: a word or a number
    // stands in place of the empty column it fills.
    flip_ = None;
    int k = 10;
    if (n > 10 && isWord(10)) {
        const QString word = tokens.at(10)->text;
        if (word.contains(QLatin1Char('v'), Qt::CaseInsensitive)) flip_ |= Vertically;
        if (word.contains(QLatin1Char('h'), Qt::CaseInsensitive)) flip_ |= Horizontally;
        k = 11;
    }

    blend_ = NoBlend;
    k = k + 1;
    if (n > k && isWord(k)) {
        const QString word = tokens.at(k)->text;
        if (word.startsWith(QLatin1Char('a'), Qt::CaseInsensitive)) {
            blend_ = Addition;
            static const QRegularExpression factors(QStringLiteral("^as(\\d{1,3})d(\\d{1,3})$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            // A alone means 256 and 256, a two-letter word such as A1 means 256 and 128, and
            // AS192D64 gives 192 and 64. A longer word that does not fit the pattern still means
            // Addition but leaves blendTarget_ as it was.
            if (word.size() == 1) {
                blendTarget_ = QBlendTarget(256, 256);
            } else if (word.size() == 2) {
                blendTarget_ = QBlendTarget(256, 128);
            } else {
                const QRegularExpressionMatch m = factors.match(word);
                if (m.hasMatch())
                    blendTarget_ =
                        QBlendTarget(quint16(m.captured(1).toUInt()), quint16(m.captured(2).toUInt()));
            }
        } else if (word.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0) {
            blend_ = Subtraction;
        }
        k = k + 1;
    }

    auto readNumber = [&](int at, bool &ok) {
        ok = false;
        const double v = tokens.at(at)->text.toDouble(&ok);
        return ok ? v : 0.0;
    };
    bool ok = false;
    scaleX_ = 0;
    scaleY_ = 0;
    k = k + 1;
    if (n > k) {
        // In an empty column the token here is the next comma: it reads as no number, the scale
        // stays 0, and `k` does not move because it already stands on the comma.
        scaleX_ = readNumber(k, ok);
        if (ok) k = k + 1;
    }
    k = k + 1;
    if (n > k) {
        scaleY_ = readNumber(k, ok);
        if (ok) k = k + 1;
    }
    angle_ = 0;
    k = k + 1;
    if (n > k) angle_ = readNumber(k, ok);
}

void QInterFrameElement::parse(const QElementTokens &tokens) {
    const int n = lineTokenCount(tokens);
    if (n > 0 && tokens.at(0)->text.compare(QLatin1String("loopstart"), Qt::CaseInsensitive) == 0) {
        interKind = LoopStart;
        return;
    }
    // The last word of the line decides; a word other than blend, angle or scale counts as offset.
    const QString last = n > 0 ? tokens.at(n - 1)->text.toLower() : QString();
    if (last == QLatin1String("blend"))
        interKind = InterpolateBlend;
    else if (last == QLatin1String("angle"))
        interKind = InterpolateAngle;
    else if (last == QLatin1String("scale"))
        interKind = InterpolateScale;
    else
        interKind = InterpolateOffset;
}

void QCollisionBoxes::parse(const QElementTokens &tokens) {
    const QString name = tokens.isEmpty() ? QString() : tokens.at(0)->text;
    // Bit 0 tells Clsn2 from Clsn1 and bit 1 marks a default declaration, so Clsn2Default is 3.
    // lineText() uses the same value as an index into its names.
    type_ = (name.startsWith(QLatin1String("clsn2"), Qt::CaseInsensitive) ? 1 : 0) |
            (name.endsWith(QLatin1String("default"), Qt::CaseInsensitive) ? 2 : 0);
}

void QCollisionBox::parse(const QElementTokens &tokens) {
    QBoxRect r(int32At(tokens, 5), int32At(tokens, 7), int32At(tokens, 9), int32At(tokens, 11));
    // The corners may come in any order and are sorted per axis: 10, 20, 5, 0 becomes 5, 0, 10,
    // 20. The line's text is not touched here.
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    rect_ = r;
    writtenIndex_ = int32At(tokens, 2);
}

// ------------------------------------------------------------------ writing

QString interFrameText(int kind) {
    switch (kind) {
    case QInterFrameElement::LoopStart:
        return QStringLiteral("LoopStart");
    case QInterFrameElement::InterpolateBlend:
        return QStringLiteral("Interpolate Blend");
    case QInterFrameElement::InterpolateOffset:
        return QStringLiteral("Interpolate Offset");
    case QInterFrameElement::InterpolateScale:
        return QStringLiteral("Interpolate Scale");
    case QInterFrameElement::InterpolateAngle:
        return QStringLiteral("Interpolate Angle");
    default:
        return QString();
    }
}

QString QCollisionBoxes::lineText(int type, int count) {
    static const char *const names[] = {"Clsn1", "Clsn2", "Clsn1Default", "Clsn2Default"};
    return QStringLiteral("%1: %2").arg(QLatin1String(names[type & 3])).arg(count);
}

// Bit 0 alone picks the name, so boxes under a default declaration are written without the word
// Default: type 3 gives Clsn2[0].
QString QCollisionBox::lineText(int declarationType, int index, const QBoxRect &r) {
    return QStringLiteral("  %1[%2] = %3, %4, %5, %6")
        .arg(QLatin1String((declarationType & 1) ? "Clsn2" : "Clsn1"))
        .arg(index)
        .arg(r.x1)
        .arg(r.y1)
        .arg(r.x2)
        .arg(r.y2);
}

void QCollisionBox::writeLine() {
    // Without a declaration there is no type to write, so the text and number stay as they were.
    // Otherwise the box takes its present index, whatever number its line had before.
    if (!hitBoxes) return;
    writtenIndex_ = index();
    setText(lineText(hitBoxes->type(), writtenIndex_, rect_));
}

void QCollisionBox::setRect(const QBoxRect &rect) {
    // The rectangle is kept as given; unlike in parse(), the corners are not put in order.
    rect_ = rect;
    writeLine();
}

QString QAnimationFrame::lineText(int group, int index, int x, int y, int time, int flip, int blend,
                                  QBlendTarget target, double scaleX, double scaleY, double angle) {
    QString line = QStringLiteral("%1,%2, %3,%4, %5").arg(group).arg(index).arg(x).arg(y).arg(time);
    // An empty column must still be written when a later one has a value, because parse() finds
    // columns by counting commas. That is why presence is worked out from the last column back. A
    // scale or angle of 0 counts as absent, which is also what parse() stores for an empty column.
    // With only scaleX = 2 the line goes on after the time as , , , 2.
    const bool anglePresent = angle != 0;
    const bool scaleYPresent = scaleY != 0;
    const bool scaleXPresent = scaleX != 0;
    const bool blendPresent = blend == Addition || blend == Subtraction;
    const bool flipPresent = flip >= Vertically && flip <= Both;
    const bool afterScaleX = scaleYPresent || anglePresent;
    const bool afterBlend = scaleXPresent || afterScaleX;
    const bool afterFlip = blendPresent || afterBlend;

    if (flipPresent || afterFlip) {
        static const char *const flips[] = {", ", ", V", ", H", ", HV"};
        if (flip >= 0 && flip <= 3) line += QLatin1String(flips[flip]);
    }
    if (blendPresent || afterBlend) {
        if (blend == NoBlend) {
            line += QLatin1String(", ");
        } else if (blend == Addition) {
            // The counterpart of the blend words in parse(): a pair with a short name gets it, so
            // a line read as AS256D128 is written as A1.
            if (target.source == 256 && target.destination == 256)
                line += QLatin1String(", A");
            else if (target.source == 256 && target.destination == 128)
                line += QLatin1String(", A1");
            else
                line +=
                    QStringLiteral(", AS%1D%2").arg(qint16(target.source)).arg(qint16(target.destination));
        } else if (blend == Subtraction) {
            line += QLatin1String(", S");
        }
    }
    if (scaleXPresent)
        line += QLatin1String(", ") + number(scaleX);
    else if (afterScaleX)
        line += QLatin1Char(',');
    if (scaleYPresent)
        line += QLatin1Char(',') + number(scaleY);
    else if (anglePresent)
        line += QLatin1String(", ");
    if (anglePresent) line += QLatin1String(", ") + number(angle);
    return line;
}

void QAnimationFrame::setValues(int group, int index, int x, int y, int time, int flip, int blend,
                                QBlendTarget target, double scaleX, double scaleY, double angle) {
    // Compared before the members are overwritten. Unchanged values leave the line's text as it
    // is, including any spacing that lineText() would not produce. The two scales may differ by up
    // to 1e-12 without counting as a change.
    const bool changed = group != spriteGroup_ || index != spriteIndex_ || x != offsetX_ || y != offsetY_ ||
                         time != time_ || flip != flip_ || blend != blend_ || target != blendTarget_ ||
                         qAbs(scaleX - scaleX_) > 1e-12 || qAbs(scaleY - scaleY_) > 1e-12 || angle != angle_;
    spriteGroup_ = group;
    spriteIndex_ = index;
    offsetX_ = x;
    offsetY_ = y;
    time_ = time;
    flip_ = flip;
    blend_ = blend;
    blendTarget_ = target;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    angle_ = angle;
    if (changed) setText(lineText(group, index, x, y, time, flip, blend, target, scaleX, scaleY, angle));
}

void QAnimation::setNumber(int number) {
    // Unlike setValues(), this rewrites the line even when the number is the same; the wording is
    // one that AnimReg accepts.
    number_ = number;
    setText(QStringLiteral("[Begin Action %1]").arg(number));
}
