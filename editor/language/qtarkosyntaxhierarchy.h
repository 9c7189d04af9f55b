// The outline of a document in the engine's language, in two views of one
// rebuild: the outline view (sections, state definitions with their states,
// commands, key lines) and the variables view (for each integer variable 0..59
// and float variable 0..39, the state definitions whose states change it).
#ifndef PM3_LANGUAGE_QTARKOSYNTAXHIERARCHY_H
#define PM3_LANGUAGE_QTARKOSYNTAXHIERARCHY_H

#include <QList>
#include <QString>
#include <QStringList>

#include "editor/language/qsyntaxprocessor.h"

// A word of the engine's language against a keyword: the language ignores case.
inline bool sameWord(const QString &a, const char *b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// One outline entry (pooled).
struct OutlineNode {
    QList<OutlineNode *> children;
    OutlineNode *parent = nullptr;
    QString kind;  // lower case; the icon is "st_" + kind
    QString name;  // the text shown
    QString value; // the value of a key line
    int row = -1;
    int line = 0; // 1-based text line
};

// One entry of the variables view (pooled).
struct VariableItem {
    QList<VariableItem *> children;
    VariableItem *parent = nullptr;
    OutlineNode *target = nullptr; // the state definition of a usage entry
    int row = -1;                  // group 0/1, the variable's number, -1 for usages and the root
};

class QTarkoSyntaxHierarchy : public QSyntaxHierarchy {
    Q_OBJECT
  public:
    enum { VariablesView = 1, IntegerVariables = 60, FloatVariables = 40 };

    explicit QTarkoSyntaxHierarchy(QObject *parent = nullptr);
    ~QTarkoSyntaxHierarchy() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void rebuild(const QString &text) override;
    qint32 lineOf(const QModelIndex &item) override;
    QModelIndex indexOfLine(qint32 block) override;
    bool sectionExists(const QString &name) override;
    QString findValue(const QString &section, const QString &key) override;
    void setMode(quint32 mode) override;

    // The names of the state definitions that set integer (or float)
    // variable `variable`, in the variables view's order.
    QStringList variableUsers(bool floats, int variable) const;

    // Number of command sections with a name different from all earlier ones.
    int commandCount() const { return commandCount_; }

    // Deletes the pooled records that no tree uses.
    static void purgePools();
    // Deletes every pooled record (at program exit).
    static void freePools();

  private:
    int topRows(bool variables) const;
    void releaseTrees();

    int commandCount_ = 0;
    VariableItem *variableRoot;
    OutlineNode *outlineRoot;
    // While true the current view shows no rows: between the announcements of
    // a removal and of the following insertion.
    bool hidden = false;
};

#endif
