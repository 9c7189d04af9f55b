// The rules of the lines that are not section headers: the controller type
// line that chooses the type of a controller section, and the key and value
// rules of each section, by the section the previous line carries.
#include "editor/language/qtarkosyntaxprocessor.h"

#include "engine/support/charcolours.h"

namespace {

// The list carries no count, so it must end with a null pointer.
bool oneOf(const QString &word, const char *const *words) {
    for (; *words; ++words)
        if (sameWord(word, *words)) return true;
    return false;
}

// The keys of a [Palette Keymap], the engine's list, ended by a null.
struct KeymapKeys {
    // The extra slot stays null from the initialiser and ends the list for oneOf.
    const char *keys[CHAR_COLOURS + 1] = {};
    KeymapKeys() {
        // Buttons count from 1 and slots from 0, so button 1 fills slot 0.
        for (int button = 1; button <= CHAR_COLOURS; ++button)
            keys[button - 1] = CharColour_KeymapKey(button);
    }
};

// The [Statedef] keys that take one of a few words.
const struct StatedefWords {
    // One key with its accepted words. The array has room for five words and the closing null, and
    // "type" already fills it; a sixth word needs a larger array. The message is only marked for
    // translation here, and statedefLine translates it with tr when it reports.
    const char *key;
    const char *values[6];
    const char *message;
} statedefWords[] = {
    {.key = "type",
     .values = {"s", "c", "a", "l", "u", nullptr},
     .message = QT_TRANSLATE_NOOP("QTarkoSyntaxProcessor", "Unknown 'StateDef type' value '%1'")},
    {.key = "movetype",
     .values = {"a", "i", "h", "u", nullptr},
     .message = QT_TRANSLATE_NOOP("QTarkoSyntaxProcessor", "Unknown 'StateDef movetype' value '%1'")},
    {.key = "physics",
     .values = {"s", "c", "a", "n", "u", nullptr},
     .message = QT_TRANSLATE_NOOP("QTarkoSyntaxProcessor", "Unknown 'StateDef physics' value '%1'")},
};

} // namespace

// Reads the same table that statedefLine checks against, so the words offered and the words
// accepted agree. The key may be in any case: "MoveType" gives A, I, H, U.
QStringList QTarkoSyntaxProcessor::statedefValues(const QString &key) {
    QStringList values;
    for (const StatedefWords &w : statedefWords)
        if (key.compare(QLatin1String(w.key), Qt::CaseInsensitive) == 0)
            for (const char *const *v = w.values; *v; ++v)
                values << QString::fromLatin1(*v).toUpper();
    return values;
}

// Looks the type name up in the list that belongs to the section and stores first + index as the
// block state, from which controllerLine later recovers the controller. For instance the third
// background type has index 2 and gives state 202. A name that is not found, or a state controller
// too new for the project, gives UnknownController instead.
void QTarkoSyntaxProcessor::controllerTypeLine(int previous) {
    expect(Identifier, &role(QTextFormatSet::Keyword));
    expect(Equal, nullptr);
    // Read while the name is still the current token; the calls to expect further down move past
    // it.
    const QString name = tokenString().toLower();
    const QList<QSyntaxController *> *list = nullptr;
    int limit = 0, first = 0;
    QString missing;
    switch (previous) {
    case StateSection:
        list = &definition->stateControllers;
        limit = QTarkoSyntaxProperties::MaxStateControllers;
        first = FirstStateController;
        break;
    case BG:
        list = &definition->bgTypes;
        limit = QTarkoSyntaxProperties::MaxBgTypes;
        first = FirstBgType;
        missing = tr("Unknown 'BG' type");
        break;
    case BGCtrl:
        list = &definition->bgControllers;
        limit = QTarkoSyntaxProperties::MaxBgControllers;
        first = FirstBgController;
        missing = tr("Unknown 'BG Ctrl' type");
        break;
    case Def:
        list = &definition->fontDefTypes;
        // The font range is the last one and open upwards, so this limit just has to be large.
        limit = 0x7fff;
        first = FirstFontDef;
        missing = tr("Unknown 'Def' type");
        break;
    default:
        break;
    }
    // Serves StateSection, which sets no text of its own, and the default case, where list stays
    // null and the search finds nothing.
    if (missing.isEmpty()) missing = tr("Unknown 'State' type");
    int index = -1;
    if (list)
        for (int i = 0; i < list->size() && i < limit; ++i)
            if (list->at(i)->name.compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
    if (index < 0) {
        QTextCharFormat error;
        markError(error, missing);
        setFormat(token.start, token.length, error);
        // Still sets a state, so the following lines belong to a controller whose parameters are
        // unknown: controllerLine checks their triggers and leaves the other keys alone.
        setCurrentBlockState(UnknownController);
        return;
    }
    const QSyntaxController *controller = list->at(index);
    // Background and font types end here; the version checks below are for state controllers.
    if (previous != StateSection) {
        expect(Identifier, &role(QTextFormatSet::Controller));
        setCurrentBlockState(first + index);
        return;
    }
    // Both sides are packed versions, so 1.0 (0x01000000) is below 1.1 (0x01010000). The
    // controller is treated like an unknown one, and its parameters are not checked.
    if (version_ < controller->minVersion) {
        QTextCharFormat error;
        markError(error, tr("Controller invalid for the T.A.R.K.O. version of the current project"));
        setFormat(token.start, token.length, error);
        setCurrentBlockState(UnknownController);
        return;
    }
    QTextCharFormat format = role(QTextFormatSet::Controller);
    // Deprecation is a warning, not an error: the section still gets its controller's state, so
    // its parameters are checked as usual. The warning needs the range of the name, so it comes
    // before expect moves on.
    if (!controller->deprecatedText.isEmpty() && controller->deprecatedVersion <= version_)
        markWarning(format,
                    tr("State controller deprecated in the T.A.R.K.O %1").arg(controller->deprecatedText),
                    token.start, token.length);
    expect(Identifier, &format);
    setCurrentBlockState(first + index);
}

// Checks "key =" for sections whose keys are a fixed list. An identifier outside the list gets the
// caller's message, while a token of another kind is left to expect. The list must end with a
// null. Callers that need the key afterwards must copy it first.
void QTarkoSyntaxProcessor::fixedKey(const char *const *keys, const QString &error) {
    if (token.type == Identifier && !oneOf(tokenString(), keys)) {
        QTextCharFormat format;
        markError(format, error);
        setFormat(token.start, token.length, format);
    } else {
        expect(Identifier, &role(QTextFormatSet::Keyword));
    }
    expect(Equal, nullptr);
}

// Picks the rule by the state of the previous block. Small fixed sections are checked here, the
// larger ones against a table of the loaded vocabulary, and the states from UnknownController up
// go to controllerLine. The name passed to checkParameter is the section's name, not a key of the
// vocabulary.
void QTarkoSyntaxProcessor::sectionLine(int previous) {
    const QTextCharFormat &number = role(QTextFormatSet::Number);
    switch (previous) {
    // These sections have no key rules of their own, so the line is left as it is.
    case NoSection:
    case BGCtrl:
    case Def:
        return;
    case Remap: {
        static const char *const keys[] = {"x", "y", "z", "a", "b", "c", "s", nullptr};
        fixedKey(keys, tr("Unknown 'Remap' parameter"));
        if (token.type == Identifier) {
            // The same button list serves both sides of the equals sign, so "x = a" passes while
            // "x = q" marks the value.
            if (oneOf(tokenString(), keys)) {
                setFormat(token.start, token.length, role(QTextFormatSet::Value));
                advance();
            } else {
                QTextCharFormat error;
                markError(error, tr("Unknown 'Remap' value"));
                setFormat(token.start, token.length, error);
            }
        } else {
            expect(Identifier, &role(QTextFormatSet::Value));
        }
        return;
    }
    case Defaults: {
        static const char *const keys[] = {"command.time", "command.buffer.time", nullptr};
        fixedKey(keys, tr("Unknown 'Defaults' parameter"));
        expect(Integer, &number);
        return;
    }
    case Command: {
        static const char *const keys[] = {"name", "command", "time", "buffer.time", nullptr};
        // Copied before fixedKey moves past the key, because the kind of value depends on it. A
        // key outside the list matches none of the branches below, and its value is not checked.
        const QString key = tokenString().toLower();
        fixedKey(keys, tr("Unknown 'Command' parameter"));
        if (key == QLatin1String("name")) {
            expect(String, &role(QTextFormatSet::String));
        } else if (key == QLatin1String("command")) {
            checkCommandKey(role(QTextFormatSet::Value));
            // A command is one key or several separated by commas; the loop ends at the first
            // token that is not a comma.
            while (token.type == Comma) {
                advance();
                checkCommandKey(role(QTextFormatSet::Value));
            }
        } else if (key == QLatin1String("time") || key == QLatin1String("buffer.time")) {
            expect(Integer, &number);
        }
        return;
    }
    case Statedef:
        statedefLine();
        return;
    case Data:
        checkParameter(definition->data, QStringLiteral("Data"));
        return;
    case Size:
        checkParameter(definition->size, QStringLiteral("Size"));
        return;
    case Velocity:
        checkParameter(definition->velocity, QStringLiteral("Velocity"));
        return;
    case Movement:
        checkParameter(definition->movement, QStringLiteral("Movement"));
        return;
    case Quotes: {
        QTextCharFormat format;
        // The key is the word victory with a number of one or two digits, in any case, such as
        // victory1 or Victory12. The chosen format, keyword or error, is then handed to expect, so
        // the key is coloured once.
        if (matches(QStringLiteral("victory\\d{1,2}"), tokenString(), false))
            format = role(QTextFormatSet::Keyword);
        else
            markError(format, tr("Unknown 'Quotes' parameter"));
        expect(Identifier, &format);
        expect(Equal, nullptr);
        expect(String, &role(QTextFormatSet::String));
        return;
    }
    case BeginAction:
        animationLine();
        return;
    case Info:
        infoLine();
        return;
    case Files:
        checkParameter(definition->files, QStringLiteral("Files"));
        return;
    case Arcade:
        checkParameter(definition->arcade, QStringLiteral("Arcade"));
        return;
    case PaletteKeymap: {
        // Static, so the list is built at the first keymap line and reused for the later ones.
        static const KeymapKeys keys;
        fixedKey(keys.keys, tr("Unknown 'Palette Keymap' parameter"));
        expect(Integer, &number);
        return;
    }
    case Camera:
        checkParameter(definition->camera, QStringLiteral("Camera"));
        return;
    case PlayerInfo:
        checkParameter(definition->playerinfo, QStringLiteral("PlayerInfo"));
        return;
    case Bound:
        checkParameter(definition->bound, QStringLiteral("Bound"));
        return;
    case Scaling:
        checkParameter(definition->scaling, QStringLiteral("Scaling"));
        return;
    case StageInfo:
        checkParameter(definition->stageinfo, QStringLiteral("StageInfo"));
        return;
    case Shadow:
        checkParameter(definition->shadow, QStringLiteral("Shadow"));
        return;
    case Reflection:
        checkParameter(definition->reflection, QStringLiteral("Reflection"));
        return;
    case Music:
        checkParameter(definition->music, QStringLiteral("Music"));
        return;
    case BGDef:
        checkParameter(definition->bgdef, QStringLiteral("BGDef"));
        return;
    case BGCtrlDef:
        checkParameter(definition->bg_control_def, QStringLiteral("BGCtrlDef"));
        return;
    case FntV2:
        checkParameter(definition->fnt, QStringLiteral("FNT v2"));
        return;
    case SceneDef:
        checkParameter(definition->scene_def, QStringLiteral("SceneDef"));
        return;
    case Scene:
        checkParameter(definition->scene, QStringLiteral("Scene"));
        return;
    default:
        // StateSection and BG have no case above and would arrive here too. They lie below every
        // controller range, as UnknownController does, so just their trigger lines are checked.
        controllerLine(previous);
        return;
    }
}

// Sorts the key into three kinds: keys with a few fixed words, velset with its pair of
// expressions, and keys with one expression. A line that does not start with an identifier is left
// alone. The key is lowered for the lookup, while messages quote the text as typed.
void QTarkoSyntaxProcessor::statedefLine() {
    if (token.type != Identifier) return;
    const QString key = tokenString().toLower();
    static const char *const expressions[] = {
        "anim",          "ctrl",           "poweradd",        "juggle",      "facep2",
        "hitdefpersist", "movehitpersist", "hitcountpersist", "sprpriority", nullptr};
    const StatedefWords *words = statedefWords;
    int word = -1;
    // Keeps the index of the matching entry, or -1 when the key does not take fixed words; its
    // words and message are used further down.
    for (int i = 0; i < int(sizeof statedefWords / sizeof *statedefWords); ++i)
        if (key == QLatin1String(words[i].key)) word = i;
    const bool known = word >= 0 || oneOf(key, expressions) || key == QLatin1String("velset");
    if (!known) {
        QTextCharFormat error;
        markError(error, tr("Unknown 'StateDef' parameter '%1'").arg(tokenString()));
        setFormat(token.start, token.length, error);
        advance();
        expect(Equal, nullptr);
        // The value of an unknown key has no rule to be checked by, so the rest of the line is
        // consumed.
        consumeRest();
        return;
    }
    expect(Identifier, &role(QTextFormatSet::Keyword));
    expect(Equal, nullptr);
    if (word >= 0) {
        if (token.type != Identifier) {
            expect(Identifier, &role(QTextFormatSet::Value));
            return;
        }
        if (oneOf(tokenString(), words[word].values)) {
            setFormat(token.start, token.length, role(QTextFormatSet::Value));
        } else {
            QTextCharFormat error;
            // The text in the table is the untranslated source; tr finds its translation because
            // it was marked with this class as context.
            markError(error, tr(words[word].message).arg(tokenString()));
            setFormat(token.start, token.length, error);
        }
        advance();
    } else if (key == QLatin1String("velset")) {
        expression();
        expect(Comma, nullptr);
        expression();
    } else {
        expression();
    }
}

// The first token decides the kind of line: an integer starts a frame, otherwise the lowered word
// selects a collision box line, loopstart or interpolate. Lines that start with something else get
// no marks here.
void QTarkoSyntaxProcessor::animationLine() {
    const QTextCharFormat &number = role(QTextFormatSet::Number);
    const QTextCharFormat &keyword = role(QTextFormatSet::Keyword);
    const QString word = tokenString().toLower();
    if (token.type == Integer) {
        // A frame needs five integers: four with a comma after each, and the fifth below without
        // one, since the fields after it are optional.
        for (int i = 0; i < 4; ++i) {
            expect(Integer, &number);
            expect(Comma, nullptr);
        }
        expect(Integer, &number);
        // Up to five optional fields follow: flip, transparency and three numbers, as in "0,0,
        // 0,0, 5, H, as128d128, 1.5, 1.5, 45". A field may be empty: in "5,,a" the second comma is
        // still current after field 0, so the loop goes on and "a" is read as field 1. A token
        // that fits no branch is not consumed, and the loop ends there.
        for (int field = 0; field < 5 && token.type == Comma; ++field) {
            advance();
            if (field == 0 && token.type == Identifier) {
                static const char *const flips[] = {"h", "v", "hv", "vh", nullptr};
                QTextCharFormat format = role(QTextFormatSet::Value);
                if (!oneOf(tokenString(), flips)) {
                    // Starts again from an empty format so that the error does not carry the
                    // colours of a valid value.
                    format = QTextCharFormat();
                    markError(format, tr("Unknown flip type"));
                }
                setFormat(token.start, token.length, format);
                advance();
            } else if (field == 1 && token.type == Identifier) {
                static const char *const blends[] = {"a", "a1", "s", nullptr};
                QTextCharFormat format = role(QTextFormatSet::Value);
                // Besides the fixed words, a pair of numbers with one to three digits each is
                // accepted, such as as128d64.
                if (!oneOf(tokenString(), blends) &&
                    !matches(QStringLiteral("as\\d{1,3}d\\d{1,3}"), tokenString(), false)) {
                    format = QTextCharFormat();
                    markError(format, tr("Unknown transparency"));
                }
                setFormat(token.start, token.length, format);
                advance();
            } else if (field >= 2 && (token.type == Integer || token.type == Decimal)) {
                setFormat(token.start, token.length, number);
                advance();
            }
        }
    } else if (word == QLatin1String("clsn1default") || word == QLatin1String("clsn2default")) {
        setFormat(token.start, token.length, keyword);
        advance();
        expect(Colon, nullptr);
        expect(Integer, &number);
    } else if (word == QLatin1String("clsn1") || word == QLatin1String("clsn2")) {
        setFormat(token.start, token.length, keyword);
        advance();
        // Without a bracket the word declares a count, as in "Clsn1: 2"; with one it gives a box,
        // as in "Clsn1[0] = 1, 2, 3, 4".
        if (token.type != LBracket) {
            expect(Colon, nullptr);
            expect(Integer, &number);
            return;
        }
        advance();
        expect(Integer, &number);
        expect(RBracket, nullptr);
        expect(Equal, nullptr);
        // Three numbers with a comma after each; the fourth follows the loop, so no comma is
        // required at the end.
        for (int i = 0; i < 3; ++i) {
            expect(Integer, &number);
            expect(Comma, nullptr);
        }
        expect(Integer, &number);
    } else if (word == QLatin1String("loopstart")) {
        setFormat(token.start, token.length, keyword);
        advance();
    } else if (word == QLatin1String("interpolate")) {
        setFormat(token.start, token.length, keyword);
        advance();
        static const char *const kinds[] = {"offset", "blend", "scale", "angle", nullptr};
        QTextCharFormat format = keyword;
        if (!oneOf(tokenString(), kinds)) {
            format = QTextCharFormat();
            markError(format, tr("Unknown interpolation"));
        }
        setFormat(token.start, token.length, format);
        advance();
    }
}

// Checks the key against the fixed list, then the value by the shape its key asks for: a string, a
// pair, a date, a version or a list of integers. The value of an unknown key is not checked.
void QTarkoSyntaxProcessor::infoLine() {
    static const char *const keys[] = {"name",        "displayname",  "author",       "localcoord",
                                       "versiondate", "tarkoversion", "pal.defaults", nullptr};
    const QString key = tokenString().toLower();
    fixedKey(keys, tr("Unknown 'Info'' parameter"));
    const QTextCharFormat &number = role(QTextFormatSet::Number);
    if (key == QLatin1String("name") || key == QLatin1String("displayname") ||
        key == QLatin1String("author")) {
        expect(String, &role(QTextFormatSet::String));
    } else if (key == QLatin1String("localcoord")) {
        expect(Integer, &number);
        expect(Comma, nullptr);
        expect(Integer, &number);
    } else if (key == QLatin1String("versiondate")) {
        expect(Integer, &number);
        for (int i = 0; i < 2; ++i) {
            // Takes either separator at each place, so "1,2,3" and "1/2/3" both pass. When neither
            // is there, the slash is the one reported as expected.
            expect(token.type == Comma ? Comma : Slash, nullptr);
            expect(Integer, &number);
        }
    } else if (key == QLatin1String("tarkoversion")) {
        // A version is either one decimal token such as 1.1, or three integers separated by
        // commas.
        if (token.type == Decimal) {
            expect(Decimal, &number);
        } else {
            expect(Integer, &number);
            expect(Comma, nullptr);
            expect(Integer, &number);
            expect(Comma, nullptr);
            expect(Integer, &number);
        }
    } else if (key == QLatin1String("pal.defaults")) {
        expect(Integer, &number);
        // The list may have any length from one integer up, and each comma must be followed by
        // another integer.
        while (token.type == Comma) {
            advance();
            expect(Integer, &number);
        }
    }
}

// Recovers the controller from the previous block's state by subtracting the start of its range,
// the reverse of controllerTypeLine: 212 - 210 = 2 is the third background controller. The keys
// common to a kind of controller are tested first, then the remaining keys are checked against the
// controller's own parameters.
void QTarkoSyntaxProcessor::controllerLine(int previous) {
    if (token.type != Identifier) return;
    const QString key = tokenString().toLower();
    const QTextCharFormat &keyword = role(QTextFormatSet::Keyword);
    const QTextCharFormat &number = role(QTextFormatSet::Number);
    // State controllers take the states 33 to 199 and background controllers 210 to 249; the
    // background types lie between them, from 200 to 209.
    const bool stateController = previous >= FirstStateController && previous < FirstBgType;
    const bool bgController = previous >= FirstBgController && previous < FirstFontDef;

    if (stateController && (key == QLatin1String("ignorehitpause") || key == QLatin1String("persistent"))) {
        expect(Identifier, &keyword);
        expect(Equal, nullptr);
        expression();
        return;
    }
    if (bgController && (key == QLatin1String("time") || key == QLatin1String("ctrlid"))) {
        expect(Identifier, &keyword);
        expect(Equal, nullptr);
        expect(Integer, &number);
        // Counts the optional integers after the first, so "time" takes up to three values and
        // "ctrlid" up to two.
        const int more = key == QLatin1String("time") ? 2 : 1;
        for (int i = 0; i < more && token.type == Comma; ++i) {
            advance();
            expect(Integer, &number);
        }
        return;
    }
    auto lineOf = [&](const QList<QSyntaxController *> &list, int index) {
        // The state stays with the text while a new load can replace the lists by shorter ones, so
        // the index is tested before use.
        if (index < 0 || index >= list.size()) return;
        checkParameter(list.at(index)->params, list.at(index)->name);
    };
    if (previous >= FirstFontDef) {
        lineOf(definition->fontDefTypes, previous - FirstFontDef);
        return;
    }
    if (bgController) {
        lineOf(definition->bgControllers, previous - FirstBgController);
        return;
    }
    // Correct only after the two tests above: they have already taken the states from 210 up,
    // which leaves 200 to 209 here.
    if (previous >= FirstBgType) {
        lineOf(definition->bgTypes, previous - FirstBgType);
        return;
    }
    // The key is already lowered, so the case-sensitive pattern still accepts "Trigger1". This
    // stands before the stateController test so that triggers are also checked under an unknown
    // controller.
    if (key == QLatin1String("triggerall") || matches(QStringLiteral("trigger\\d+"), key, true)) {
        expect(Identifier, &keyword);
        expect(Equal, nullptr);
        expression();
        return;
    }
    if (!stateController) return;
    const int index = previous - FirstStateController;
    if (index >= definition->stateControllers.size()) return;
    const QSyntaxController *controller = definition->stateControllers.at(index);
    // The controller named null takes any parameter, so the line is consumed without a check.
    if (controller->name == QLatin1String("null")) {
        consumeRest();
        return;
    }
    checkParameter(controller->params, controller->name);
}
