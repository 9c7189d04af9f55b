// The animations' small dialogs: AddAnim asks the name, action number and
// frame time of a new animation; AnimEditTxt edits the current animation as
// text beside the animations editor; AnimAlign, the alignment tool, offsets the
// frames or the collision boxes of the chosen animations, or resizes or scales
// their boxes, each application one change of the animation text.
#ifndef PM3_EDITORS_ANIMATIONS_ANIMDIALOGS_H
#define PM3_EDITORS_ANIMATIONS_ANIMDIALOGS_H

#include <QDialog>
#include <QString>

class QAnimations;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QSyntaxTextEditor;
class QTextEditor;
class QTranslationUnit;
struct QBoxRect;

class AddAnim : public QDialog {
    Q_OBJECT
  public:
    struct Values {
        QString name;
        int number = 0;
        int time = 0;
    };

    explicit AddAnim(QWidget *parent);
    Values values() const;

    QLabel *label, *label_2, *label_3;
    QLineEdit *name;
    QSpinBox *number, *time;
    QDialogButtonBox *buttonBox;
};

class AnimEditTxt : public QDialog {
    Q_OBJECT
  public:
    explicit AnimEditTxt(QWidget *parent);
    ~AnimEditTxt() override;

    // Replaces the text of the dialog's document.
    void setText(const QString &text);
    void retranslate(QTranslationUnit *unit);

    QSyntaxTextEditor *document() const { return doc; }
    QTextEditor *editor() const { return edit; }

    QPushButton *pushButton, *pushButton_2;

  signals:
    // Apply: the editor's whole plain text.
    void updateFromText(QString text);

  private:
    QSyntaxTextEditor *doc;
    QTextEditor *edit;
};

class AnimAlign : public QDialog {
    Q_OBJECT
  public:
    enum Mode { OffsetAxis = 0, OffsetBoxes = 1, ResizeTopLeft = 2, ResizeBottomRight = 3, ScaleBoxes = 4 };

    AnimAlign(QWidget *parent, QAnimations *model);

    // One box after an operation on boxes (modes 1 to 4) with the values x, y.
    static QBoxRect transformBox(int mode, const QBoxRect &box, int x, int y);

    QLabel *label, *label_2, *label_3;
    QComboBox *mode;
    QSpinBox *xVal, *yVal;
    QListView *list;
    QPushButton *pushButton, *pushButton_2, *pushButton_3, *pushButton_4, *pushButton_5;

  signals:
    void update();

  public slots:
    void apply();
    void selectAll();
    void inverse();
    void clearSelection();

  private:
    QAnimations *model;
};

#endif
