// The form of the Options dialog: the tab widget with its five pages (General,
// Interface, Colors, Image, Text) and the row of buttons along the bottom. A
// plain object of widget pointers; every widget is a child of the dialog the
// form is built on, named for the dialog's automatically connected slots.
#ifndef PM3_SHELL_OPTIONSFORM_H
#define PM3_SHELL_OPTIONSFORM_H

class QCheckBox;
class QComboBox;
class QDialog;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace Ui {

class Options {
  public:
    // Builds the widgets and layouts on the dialog, sets every text, and
    // connects the dialog's slots by the widgets' names.
    void setupUi(QDialog *dialog);
    // Sets every text of the form, translated in the "Options" context.
    void retranslateUi(QDialog *dialog);

    QTabWidget *tabWidget;

    // General
    QWidget *tab;
    QCheckBox *confirmExit, *confirmPalSave, *confirmDelete, *backupLoad, *fileW, *sortFiles;
    QGroupBox *cache;
    QComboBox *cacheMode;
    QCheckBox *cacheCompression;
    QGroupBox *language;
    QComboBox *langName;
    QLabel *langAuthor, *langContact;
    QGroupBox *tarkoPath;
    QPushButton *tarkoAdd, *tarkoDel, *tarkoUp, *tarkoEdit, *tarkoClear, *tarkoDown;
    QListView *tarkoList;

    // Interface
    QWidget *tab_2;
    QLabel *label, *label_2, *label_3, *label_14;
    QComboBox *preset, *iconset, *stylesheet, *colorset;
    QGroupBox *groupBox_2;
    QTableView *atalhos;

    // Colors
    QWidget *tab_5;
    QListView *colors;
    QCheckBox *bold, *italic;
    QPushButton *setColor, *colorSave;

    // Image
    QWidget *tab_3;
    QCheckBox *ogl;
    QGroupBox *crossGrp;
    QRadioButton *crossDef, *crossMod, *crossCustom;
    QLabel *label_6, *label_7, *label_13;
    QLineEdit *crossSpr, *crossAir, *crossEx;
    QPushButton *pushButton_5, *pushButton_6, *pushButton_8;
    QCheckBox *sprGuides, *clnsAxis, *revAxis;
    QLabel *label_5, *label_15;
    QComboBox *onionEffect;
    QSlider *onionOpac;
    QGroupBox *crossGrp_2;
    QRadioButton *bkDef2, *bkDef4, *bkDef7, *bkDef1, *bkCustom, *bkNone;
    QLineEdit *bkFile;
    QPushButton *pushButton_7;
    QLabel *label_8, *label_9, *label_10;
    QSpinBox *bkX, *bkY;
    QLabel *label_16, *label_18, *label_17;
    QComboBox *zoomMode, *zoomCenter;
    QSlider *clsnOpc;

    // Text
    QWidget *tab_4;
    QGroupBox *groupBox_3;
    QCheckBox *lineNum, *foldMark, *highLine, *highBlock, *parenMatch, *lineNav;
    QLabel *label_11, *label_12;
    QFontComboBox *fontName;
    QSpinBox *fontSize;
    QGroupBox *groupBox;
    QComboBox *codePage;
    QLabel *label_4;

    // The bottom row
    QPushButton *pushButton_9, *pushButton_4, *pushButton_3, *pushButton_2, *pushButton;
};

} // namespace Ui

#endif
