// The text document of a project's text files. So far it holds the document's
// QTextDocument and its syntax processor, chooses the processor by language
// kind and keeps the processor's outline.
#ifndef PM3_PROJECT_QSYNTAXTEXTEDITOR_H
#define PM3_PROJECT_QSYNTAXTEXTEDITOR_H

#include <QObject>
#include <QString>

class QTextDocument;
class QSyntaxProcessor;

class QSyntaxTextEditor : public QObject {
    Q_OBJECT
  public:
    // An empty document with an engine-language processor checking against `version`.
    QSyntaxTextEditor(quint32 version, bool keepOutline, QObject *parent = nullptr);
    ~QSyntaxTextEditor() override;

    QTextDocument *document() const { return document_; }
    QSyntaxProcessor *processor() const { return processor_; }

    // Keeps the processor when it is of that language kind; otherwise replaces
    // it: 1 engine language, 2 Lua, any other kind no language.
    void setProcessor(qint32 kind);

    bool sectionExists(const QString &name);
    QString findValue(const QString &section, const QString &key);

  signals:
    void hierarchyUpdated();

  public slots:
    // Rebuilds the outline from the whole text (when the document keeps one)
    // and tells the listeners.
    void updateHierarchy();

  private:
    QTextDocument *document_;
    QSyntaxProcessor *processor_ = nullptr;
    bool keepOutline;
};

#endif
