// The clipboard container: named copies stored from what the editor put on
// the clipboard, pasted back before the editor's paste, removed one by one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputDialog>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include "editor/shell/startup/clipdlg.h"

namespace {

// Stands for the current editor: what it puts on the clipboard on cut or
// copy, and what the clipboard held when it was asked to paste.
struct Editor {
    QVariant selection; // text or image; invalid: nothing selected
    QList<QClipboardAction> requests;
    QVariant pasted;
    void connect(ClipDlg &dlg) {
        QObject::connect(&dlg, &ClipDlg::execAction, [this](QClipboardAction a) {
            requests << a;
            QClipboard *c = QApplication::clipboard();
            if (a == ClipboardPaste) {
                const QMimeData *m = c->mimeData();
                pasted = m->hasText() ? QVariant(m->text()) : m->imageData();
            } else if (selection.type() == QVariant::String) {
                c->setText(selection.toString());
            } else if (selection.isValid()) {
                c->setImage(selection.value<QImage>());
            }
        });
    }
};

// Answers the name dialog once it is up: types `name`, or cancels when null.
// Records whether a dialog came. The wait ends with the container `dlg`.
void answerName(ClipDlg &dlg, const QString &name, bool *asked) {
    *asked = false;
    QTimer::singleShot(0, &dlg, [name, asked] {
        auto *dlg = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dlg) return;
        *asked = true;
        EXPECT_EQ(dlg->windowTitle(), "Cut");
        EXPECT_EQ(dlg->labelText(), "Item name:");
        if (name.isNull()) {
            dlg->reject();
        } else {
            dlg->setTextValue(name);
            dlg->accept();
        }
    });
}

QPushButton *button(ClipDlg &dlg, const char *name) {
    return dlg.findChild<QPushButton *>(name);
}

void selectRows(ClipDlg &dlg, const QList<int> &rows) {
    auto *list = dlg.findChild<QListView *>("list");
    list->selectionModel()->clear();
    for (int r : rows)
        list->selectionModel()->select(dlg.manager()->index(r), QItemSelectionModel::Select);
}

TEST(ClipboardContainer, NamedCopiesAreStoredOnlyWhenTheEditorPutSomething) {
    struct Case {
        const char *what;
        const char *button;
        QVariant selection;
        QString name; // null: the dialog is cancelled
        bool asked;
        int rows;
    };
    const Case cases[] = {
        {"copy named", "bCopy", QString("hello"), "greeting", true, 1},
        {"cut named", "bCut", QString("bye"), "farewell", true, 1},
        {"cancelled", "bCopy", QString("hello"), QString(), true, 0},
        {"empty name", "bCut", QString("hello"), "", true, 0},
        {"nothing selected", "bCopy", QVariant(), "unused", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClipDlg dlg;
        Editor editor;
        editor.selection = c.selection;
        editor.connect(dlg);
        QApplication::clipboard()->setText("left over");
        bool asked = false;
        answerName(dlg, c.name, &asked);
        button(dlg, c.button)->click();
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(editor.requests.size(), 1);
        EXPECT_EQ(editor.requests[0], QString(c.button) == "bCut" ? ClipboardCut : ClipboardCopy);
        ASSERT_EQ(dlg.manager()->rowCount(), c.rows);
        if (c.rows) {
            EXPECT_EQ(dlg.manager()->data(dlg.manager()->index(0), Qt::DisplayRole).toString(), c.name);
            EXPECT_EQ(dlg.manager()->list()[0]->data, c.selection);
        }
    }
}

TEST(ClipboardContainer, PastePutsTheChosenContentBackFirst) {
    ClipDlg dlg;
    Editor editor;
    editor.connect(dlg);
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(Qt::red);
    bool asked = false;
    for (const QVariant &v : {QVariant(QString("one")), QVariant(red), QVariant(QString("three"))}) {
        editor.selection = v;
        answerName(dlg, "item", &asked);
        button(dlg, "bCopy")->click();
    }
    ASSERT_EQ(dlg.manager()->rowCount(), 3);
    editor.requests.clear();

    QApplication::clipboard()->setText("current");
    button(dlg, "bPaste")->click(); // nothing selected: not even a paste of the clipboard
    EXPECT_TRUE(editor.requests.isEmpty());

    selectRows(dlg, {0});
    button(dlg, "bPaste")->click();
    EXPECT_EQ(editor.pasted, QVariant(QString("one")));
    selectRows(dlg, {1});
    button(dlg, "bPaste")->click();
    EXPECT_EQ(editor.pasted.value<QImage>().convertToFormat(QImage::Format_ARGB32), red);
    EXPECT_EQ(editor.requests, QList<QClipboardAction>({ClipboardPaste, ClipboardPaste}));

    selectRows(dlg, {2, 1});
    button(dlg, "bRemove")->click(); // only the first of the selection goes
    ASSERT_EQ(dlg.manager()->rowCount(), 2);
    EXPECT_EQ(dlg.manager()->list()[0]->data, QVariant(QString("one")));
    EXPECT_EQ(dlg.manager()->list()[1]->data.value<QImage>().convertToFormat(QImage::Format_ARGB32), red);
    dlg.manager()->removeItem(7); // out of range: ignored
    dlg.manager()->copyToClipboard(7);
    EXPECT_EQ(dlg.manager()->rowCount(), 2);
}

} // namespace
