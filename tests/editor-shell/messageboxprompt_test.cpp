// The message-box prompt: the box it shows for each kind of question, and the
// answer it returns.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "editor/shell/qmessageboxprompt.h"

namespace {

// What the box looked like, read while it is shown.
struct Seen {
    // Stays false until a box is actually found, which tells a recorded box from the initial
    // values below.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Once the modal box is up, records it and clicks `answer` (or
// rejects it, as closing its window does, when `answer` is NoButton).
void answerWhenShown(Seen &seen, QMessageBox::StandardButton answer) {
    // The prompt call blocks until its box closes, so the click has to be queued beforehand and
    // run from the box's own event loop. The lambda holds seen by reference, so the caller's Seen
    // must outlive the timer; answer is copied. A retry queues a new timer and returns, so the
    // calls don't nest.
    QTimer::singleShot(0, [&seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerWhenShown(seen, answer); // not up yet: look again on the next turn
            return;
        }
        seen.shown = true;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = box->standardButtons();
        // defaultButton() gives a null pointer when the box has none, and that is recorded as
        // NoButton.
        seen.defaultButton =
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        // button(answer) is null for a button the box doesn't have, so a caller may only ask for
        // one that the box shows. Both branches end the box's event loop and let the blocked
        // prompt call return.
        if (answer == QMessageBox::NoButton)
            box->reject();
        else
            box->button(answer)->click();
    });
}

TEST(MessageBoxPrompt, ShowsTheBoxAndReturnsTheChoice) {
    struct Case {
        const char *name;
        QUserPrompt::Icon icon;
        QUserPrompt::Buttons buttons;
        QUserPrompt::Button defaultButton;
        // Must be one of shownButtons, since it is looked up in the box and clicked.
        QMessageBox::StandardButton click;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        QUserPrompt::Button expected;
    };
    // In the two question rows the click differs from the preselected button: the first preselects
    // No, clicks Yes and expects Yes, so a prompt that merely returned its default would fail.
    const Case cases[] = {
        {"question, No preselected, Yes chosen", QUserPrompt::Question, QUserPrompt::Yes | QUserPrompt::No,
         QUserPrompt::No, QMessageBox::Yes, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QUserPrompt::Yes},
        {"question, Yes preselected, No chosen", QUserPrompt::Question, QUserPrompt::Yes | QUserPrompt::No,
         QUserPrompt::Yes, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QUserPrompt::No},
        {"critical with OK", QUserPrompt::Critical, QUserPrompt::Ok, QUserPrompt::Ok, QMessageBox::Ok,
         QMessageBox::Critical, QMessageBox::Ok, QUserPrompt::Ok},
        {"warning with OK", QUserPrompt::Warning, QUserPrompt::Ok, QUserPrompt::Ok, QMessageBox::Ok,
         QMessageBox::Warning, QMessageBox::Ok, QUserPrompt::Ok},
        {"information, nothing preselected", QUserPrompt::Information, QUserPrompt::Ok, QUserPrompt::NoButton,
         QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, QUserPrompt::Ok},
    };
    QMessageBoxPrompt prompt;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // Has to come before ask(), which doesn't return until the box is answered.
        answerWhenShown(seen, c.click);
        const QUserPrompt::Button got = prompt.ask(c.icon, QStringLiteral("Title %1").arg(int(c.icon)),
                                                   QStringLiteral("Text"), c.buttons, c.defaultButton);
        // Stops the test here, as the remaining fields mean nothing if no box was recorded.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.icon, c.shownIcon);
        EXPECT_EQ(seen.title, QStringLiteral("Title %1").arg(int(c.icon)));
        EXPECT_EQ(seen.text, QStringLiteral("Text"));
        EXPECT_EQ(seen.buttons, c.shownButtons);
        // The row with nothing preselected makes no claim about the box's default button.
        if (c.defaultButton != QUserPrompt::NoButton) {
            // The two enums are distinct types, so they are compared as numbers; this holds only
            // while Yes, No and Ok have the same values in both.
            EXPECT_EQ(int(seen.defaultButton), int(c.defaultButton));
        }
        EXPECT_EQ(got, c.expected);
    }
}

// As the program's default prompt it answers the documents' questions: the
// discard question is a Yes/No box with No preselected; closing it keeps the
// changes.
TEST(MessageBoxPrompt, AnswersTheDocumentsAsDefault) {
    QMessageBoxPrompt prompt;
    QUserPrompt::setDefault(&prompt);
    Seen seen;
    answerWhenShown(seen, QMessageBox::Yes);
    EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("Discard?")));
    EXPECT_EQ(seen.title, QStringLiteral("Discard changes"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);

    // A fresh record, so that shown can only come from this second box.
    Seen closed;
    answerWhenShown(closed, QMessageBox::NoButton);
    EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("Discard?")));
    EXPECT_TRUE(closed.shown);

    Seen critical;
    answerWhenShown(critical, QMessageBox::Ok);
    promptCritical(QStringLiteral("Sprite loading error"), QStringLiteral("bad"));
    EXPECT_EQ(critical.icon, QMessageBox::Critical);
    EXPECT_EQ(critical.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The default points at a local object, so it is cleared before prompt is destroyed. The
    // EXPECT checks above don't leave the function on failure, so this line is still reached.
    QUserPrompt::setDefault(nullptr);
    EXPECT_NE(QUserPrompt::current(), &prompt);
}

} // namespace
