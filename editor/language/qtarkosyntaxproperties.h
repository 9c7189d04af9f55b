// The vocabulary of the engine's text languages, read from "syntax_tarko.xml":
// state controllers with their parameters, triggers, named constants, the
// parameters of the definition, stage, font and storyboard sections, the
// background types and controllers, each with the engine version that
// introduced or deprecated it.
#ifndef PM3_LANGUAGE_QTARKOSYNTAXPROPERTIES_H
#define PM3_LANGUAGE_QTARKOSYNTAXPROPERTIES_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "editor/language/qsyntaxprocessor.h"

// One parameter or trigger.
struct QSyntaxParam {
    // Value types of parameters (0..24) and of triggers (10, 11, 13, 24..32).
    enum Type : quint32 {
        Int = 0,
        Int2,
        Int3,
        IntN,
        IntFloat3,
        IntFloat3Opt,
        Float,
        Float2,
        Float2Opt,
        Float3,
        Exp,
        Exp2,
        Exp2Value,
        Exp3,
        Exp4,
        ExpN,
        Exp2Opt,
        Exp3Nil,
        String,
        StrExp,
        StrExp2,
        StrExp2Nil,
        ExpStr,
        ExpStrExp2,
        Value,
        NilExp,
        ExpOpt,
        OpInt,
        OpInt2,
        Op2Int2,
        OpStr,
        ValueEq,
        Const,
        None
    };
    // How the name is matched: plain, name followed by "(index)", pattern.
    enum Format : quint32 { Plain = 0, IdExp = 1, RegExp = 2 };

    quint32 type = None;
    quint32 format = Plain;
    quint32 minVersion = 0;
    quint32 deprecatedVersion = 0;
    QString deprecatedText;
    QString pattern;
};

// One controller type (state controller, background type or controller, font definition type).
struct QSyntaxController {
    quint32 minVersion = 0;
    quint32 deprecatedVersion = 0;
    QString name;
    QString deprecatedText;
    QMap<QString, QSyntaxParam> params;
};

typedef QMap<QString, QSyntaxParam> QSyntaxParamTable;

class QTarkoSyntaxProperties : public QSyntaxProperties {
  public:
    // The block state of a line carries the index of its section's controller
    // type, so the lists hold at most this many entries (the loader refuses
    // the ones past the limit).
    enum { MaxStateControllers = 167, MaxBgTypes = 10, MaxBgControllers = 40 };

    QTarkoSyntaxProperties() = default;
    ~QTarkoSyntaxProperties() override;
    QTarkoSyntaxProperties(const QTarkoSyntaxProperties &) = delete;
    QTarkoSyntaxProperties &operator=(const QTarkoSyntaxProperties &) = delete;

    // Reads the file; true when its root element was "syntax". A second load
    // replaces the four controller lists and adds to the tables.
    bool load(const QString &path) override;

    // A text a.b[.c[.d]] packed as a << 24 | b << 16 | c << 8 | d; 0 when the
    // text is not of that form.
    static quint32 packVersion(const QString &text);

    QList<QSyntaxController *> stateControllers;
    QList<QSyntaxController *> bgTypes;
    QList<QSyntaxController *> bgControllers;
    QList<QSyntaxController *> fontDefTypes;

    QSyntaxParamTable files, arcade, data, size, velocity, movement, camera, playerinfo, bound, scaling,
        stageinfo, shadow, reflection, music, bgdef, bg_control_def, fnt, scene_def, scene;
    QSyntaxParamTable triggers;
    QMap<QString, QStringList> constants;

    // The section table of an element name, null for other names.
    QSyntaxParamTable *sectionTable(const QString &tag);

  private:
    void clearControllers();
};

#endif
