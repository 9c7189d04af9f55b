// The find bar: the one-line find and replace bar under the workspace area. It
// collects a search text, a replacement and four option toggles and turns each
// button press into a request; the interface routes the requests to the
// current document editor, which does the searching. The toggles persist
// through the settings store.
#ifndef PM3_FRAME_QQUICKFIND_H
#define PM3_FRAME_QQUICKFIND_H

#include <QMap>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;

// Keys of the option map sent with every find and replace request; an absent
// key counts as false.
enum QQuickFindOption {
    QuickFindRegExp = 0,
    QuickFindCase = 1,
    QuickFindBackward = 2,
    QuickFindCircular = 3
};
typedef QMap<QQuickFindOption, bool> QQuickFindOptions;

class QQuickFind : public QWidget {
    Q_OBJECT
  public:
    // Builds the bar with its toggles set from the settings "quicksearch_regexp",
    // "quicksearch_case", "quicksearch_back" and "quicksearch_circular".
    explicit QQuickFind(QWidget *parent);
    // Writes the four toggles back to the same settings.
    ~QQuickFind() override;

    // Keyboard focus to the find field, its whole text selected.
    void focusFind();
    void retranslate();
    // Icons from the current icon set.
    void applyConfig();

    // The parts, for the window's layout and the tests.
    QToolButton *optionButton(int option) const { return optionButtons[option]; }
    QLineEdit *findField() const { return findEdit; }
    QLineEdit *replaceField() const { return replaceEdit; }
    QPushButton *findPushButton() const { return findButton; }
    QPushButton *replacePushButton() const { return replaceButton; }
    QPushButton *replaceAllPushButton() const { return replaceAllButton; }
    QToolButton *closeToolButton() const { return closeButton; }

  signals:
    void doFind(QString text, QMap<QQuickFindOption, bool> options);
    void doReplace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all);

  protected:
    void showEvent(QShowEvent *event) override;

  private slots:
    void find();
    void replace();
    void replaceAll();

  private:
    QQuickFindOptions options() const;

    QToolButton *optionButtons[4];
    QLineEdit *findEdit;
    QLineEdit *replaceEdit;
    QPushButton *findButton;
    QPushButton *replaceButton;
    QPushButton *replaceAllButton;
    QToolButton *closeButton;
};

#endif
