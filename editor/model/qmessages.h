// Message lists: the problems every document reports (QMessages), and the
// project's list that shows the messages of all its documents (QMessageList).
#ifndef PM3_MODEL_QMESSAGES_H
#define PM3_MODEL_QMESSAGES_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

class QMessageList;

// One problem: kind 0 error, 1 warning, 2 note.
struct QMessage {
    quint32 kind = 0;
    quint32 file = 0;     // QProjectFileType of the document that added it
    qint32 position = -1; // column (text) or item position (archives); -1: no single item
    qint32 line = 0;      // text line (0-based); sprite archive: 0 sprite, 1 palette
    QString text;
    QString item; // the item as the engine's log names it ("sprite 0,3 (#4)"), or empty
};

class QMessages : public QAbstractListModel {
    Q_OBJECT
  public:
    // Registers itself in `projectList` when given (without refreshing it).
    QMessages(quint32 file, QMessageList *projectList, QObject *parent = nullptr);
    ~QMessages() override;

    void add(quint32 kind, const QString &text, qint32 position = -1, qint32 line = 0);
    // The same for an item of an archive named as the engine's log names it: the list shows the
    // name in place of the bare position.
    void addItem(quint32 kind, const QString &text, qint32 position, const QString &item, qint32 line = 0);
    void clear();
    void beginUpdate();
    void endUpdate();
    // Counter of kind 0, 1 or 2; 3 gives the number of all messages.
    quint32 count(quint32 kind) const;
    QMessage message(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QMessageList *projectList() const { return list; }
    quint32 fileKind() const { return file; }
    qint32 documentIndex() const { return docIndex; }
    void setDocumentIndex(qint32 index) { docIndex = index; }
    bool isHolding() const { return holding; }

    // Resource path of the icon shown for a message kind.
    static QString iconPath(quint32 kind);

    // The most earlier items of an archive holding the same group and index that the warnings
    // of one item name, the nearest first: an archive of thousands of items under one name
    // would otherwise get a warning for every pair of them.
    static constexpr int MaxEarlierHoldersNamed = 5;

  private:
    friend class QMessageList;
    QMessageList *list;
    quint32 file;
    qint32 docIndex = 0;
    quint32 counts[3] = {0, 0, 0};
    QList<QMessage> messages;
    bool holding = false;
};

class QMessageList : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit QMessageList(QObject *parent = nullptr);
    ~QMessageList() override;

    void recount();
    // The message shown at `row`; `documentIndex` receives the index of its list.
    // A row no list holds gives a message with an empty text and leaves it untouched.
    QMessage message(int row, int &documentIndex) const;
    // The text of a message as its kind of document shows it (the record's
    // messageText); empty for a file kind no registered kind has.
    static QString prefixedText(const QMessage &message, int documentIndex);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    quint32 errors() const { return errorCount; }
    quint32 warnings() const { return warningCount; }
    quint32 totalCount() const { return total; }
    const QList<QMessages *> &registered() const { return lists; }

  signals:
    void updated();

  private:
    friend class QMessages;
    QList<QMessages *> lists;
    quint32 errorCount = 0;
    quint32 warningCount = 0;
    quint32 total = 0;
};

#endif
