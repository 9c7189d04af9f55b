// The multi-line find and replace window: it gathers a search text and a
// replacement that may span several lines and sends find and replace requests
// to the current document editor. The searching itself is the editors'.
#ifndef PM3_EDITORS_TOOLS_FINDDLGMLT_H
#define PM3_EDITORS_TOOLS_FINDDLGMLT_H

#include <QDialog>
#include <QMap>

#include "editor/frame/qquickfind.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

class FindDlgMlt : public QDialog {
    Q_OBJECT
  public:
    explicit FindDlgMlt(QWidget *parent);

    QGroupBox *groupBox, *groupBox_2;
    QPlainTextEdit *findTxt, *replaceTxt;
    QCheckBox *checkBox_2;
    QPushButton *pushButton_4, *pushButton_3, *pushButton_6, *pushButton_5, *pushButton;

  signals:
    void find(QString text, QMap<QQuickFindOption, bool> options);
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all);

  public slots:
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_clicked();

  private:
    QMap<QQuickFindOption, bool> options(bool backward) const;
    void sendFind(bool backward);
    void sendReplace(bool backward, bool all);
    void readyForNext();
};

#endif
