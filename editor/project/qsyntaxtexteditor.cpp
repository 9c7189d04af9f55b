#include "editor/project/qsyntaxtexteditor.h"

#include <QTextDocument>

#include "editor/project/qluasyntax.h"
#include "editor/project/qsyntaxdefinitions.h"
#include "editor/project/qtarkosyntaxprocessor.h"

QSyntaxTextEditor::QSyntaxTextEditor(quint32 version, bool keepOutline, QObject *parent)
    : QObject(parent), document_(new QTextDocument), keepOutline(keepOutline) {
    document_->setDefaultFont(textFormatSet()->font());
    setProcessor(QSyntaxProcessor::EngineLanguage);
    processor_->setVersion(version);
}

QSyntaxTextEditor::~QSyntaxTextEditor() {
    delete processor_;
    delete document_;
}

void QSyntaxTextEditor::setProcessor(qint32 kind) {
    if (processor_ && processor_->kind() == kind) return;
    delete processor_;
    switch (kind) {
    case QSyntaxProcessor::EngineLanguage:
        processor_ = new QTarkoSyntaxProcessor(document_, tarkoSyntaxProperties(), true);
        break;
    case QSyntaxProcessor::LuaLanguage:
        processor_ = new QLuaSyntaxProcessor(document_, luaSyntaxProperties());
        break;
    default:
        processor_ = new QNullSyntaxProcessor(document_);
        break;
    }
    connect(processor_->hierarchy(), &QSyntaxHierarchy::updated, this, &QSyntaxTextEditor::hierarchyUpdated);
}

bool QSyntaxTextEditor::sectionExists(const QString &name) {
    return processor_->hierarchy()->sectionExists(name);
}

QString QSyntaxTextEditor::findValue(const QString &section, const QString &key) {
    return processor_->hierarchy()->findValue(section, key);
}

void QSyntaxTextEditor::updateHierarchy() {
    if (keepOutline) processor_->hierarchy()->rebuild(document_->toPlainText());
    emit hierarchyUpdated();
}
