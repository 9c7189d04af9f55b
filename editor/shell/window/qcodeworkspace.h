// The text workspace: the page on which every text document of a project is
// edited, in its one code editor. Around the editor it offers what the text
// document editors share: the tab bar the states editor fills, the text bar
// with the code snippets and the current document's problems, the list of
// state-controller templates with its own bar, the "Code" menu (go to line,
// the next and previous syntax error or deprecation, comment toggling), the
// editor's context menu, and the code-page question behind the status field.
// It applies the editor options to its code editor and re-highlights every
// open text document when the options change.
#ifndef PM3_SHELL_WINDOW_QCODEWORKSPACE_H
#define PM3_SHELL_WINDOW_QCODEWORKSPACE_H

#include <QModelIndex>
#include <QPointer>

#include "editor/frame/qinterfaceeditor.h"

class QAction;
class QComboBox;
class QListView;
class QMenu;
class QSCtrlCommands;
class QToolBar;

class QCodeWorkspace : public QTextWorkspace {
    Q_OBJECT
  public:
    // Builds the page inside `central` (the main window's central widget) and
    // puts its actions into the interface's Edit and View menus and controls.
    explicit QCodeWorkspace(QWidget *central);
    // Writes the check states of the two view actions into the settings.
    ~QCodeWorkspace() override;

    QWorkspaceType type() override { return QWorkspaceType::Text; }
    const char *name() override { return "text"; }
    QWidget *widget() override { return page; }
    void activate() override;
    void deactivate() override;
    void applyConfig() override;
    void setProject(QProject *) override {}
    void retranslate(QTranslationUnit *unit) override;

    QTextEditor *textEditor() override { return editor; }
    QTabBar *tabBar() override { return tabs; }
    void setDocument(QSyntaxTextEditor *document) override;

    QToolBar *textBar() const { return textBar_; }
    QToolBar *templateBar() const { return templateBar_; }
    QListView *templateList() const { return templates; }
    QComboBox *snippetBox() const { return snippets; }
    QComboBox *problemBox() const { return problems; }
    QMenu *codeMenu() const { return codeMenu_; }

  public slots:
    void statusClicked() override;
    // The shown document changed (its notifier's changed()): when what it
    // holds or its file did, the editor's heading and the state files' tabs
    // say whether it is modified.
    void documentChanged(QProjectFileChanges what);
    void showContextMenu(QPoint pos);
    void showSctrlListTextBar(bool);
    void goToLine();
    void nextError();
    void prevError();
    void nextDepr();
    void prevDepr();
    void comment();
    void snipInsert();
    void snipNew();
    void snipEdit();
    void snipActivated(int index);
    void errorActivated(int row);
    void insertSCtrl(QModelIndex index);
    void selectSCtrl(QModelIndex index);
    void sCtrlNew();
    void sCtrlEdit();
    void sCtrlDel();

  private:
    // The code editor can be changed: it shows a document and is writable.
    bool editable() const;
    void findNext(int kind);
    void findPrevious(int kind);
    void showBars(bool anyEditor);

    QPointer<QWidget> page;
    QTabBar *tabs;
    QToolBar *textBar_;
    QToolBar *templateBar_;
    QTextEditor *editor;
    QListView *templates;
    QComboBox *snippets;
    QComboBox *problems;
    // The problem list while no document is shown.
    QAbstractItemModel *noProblems;
    QMenu *codeMenu_;
    QPointer<QAction> listAction;
    QPointer<QAction> barAction;
    QPointer<QAction> snippetNewAction;
    QPointer<QAction> snippetEditAction;
    // The template commands; they remember the template last clicked until
    // the list is read again.
    QSCtrlCommands *templateCommands;
    // The document the code editor shows.
    QPointer<QSyntaxTextEditor> shown;
};

#endif
