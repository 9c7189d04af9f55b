// The progress dialog of long operations (loading, saving, backing up and
// re-highlighting projects). The documents report through their signal
// progress(uint,uint,bool&), which reaches onProgress; callers may also drive
// it directly. It mirrors its progress on the main window's taskbar button.
// A question asked in the middle of the work (a file name, a format) is never
// covered: while another modal window is up the dialog steps aside, and it
// comes back once the question is answered.
#ifndef PM3_FRAME_QPROGRESS_H
#define PM3_FRAME_QPROGRESS_H

#include <QProgressDialog>

class QWin7Taskbar;

class QProgress : public QProgressDialog {
    Q_OBJECT
  public:
    // Application-modal, titled `title`; `taskbar` is not owned and may be null.
    QProgress(QWidget *parent, const QString &title, QWin7Taskbar *taskbar);
    // Clears the taskbar progress.
    ~QProgress() override;

    // Shown while no other modal window is up; asked to show during a question,
    // it shows once the question is answered.
    void setVisible(bool visible) override;

    void setLimits(uint minimum, uint maximum);
    // Sets the value and mirrors it; false once the user has cancelled.
    bool setProgress(uint value);

  public slots:
    // The first report (pos 0) sets the range 0 .. max and shows the dialog;
    // every report sets the value, mirrors it, answers in `allow` whether to go
    // on and lets pending events run.
    void onProgress(uint pos, uint max, bool &allow);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Another modal window (a question) is visible.
    bool questionShown() const;
    // Shows the dialog again once no question is up, if it is still wanted.
    void comeBack();

    QWin7Taskbar *taskbar;
    bool wanted = false; // shown, or to be shown once the question is answered
};

#endif
