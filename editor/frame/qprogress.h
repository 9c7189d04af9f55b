// The progress dialog of long operations (loading, saving, backing up and
// re-highlighting projects). The documents report through their signal
// progress(uint,uint,bool&), which reaches onProgress; callers may also drive
// it directly. It mirrors its progress on the main window's taskbar button.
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

    void setLimits(uint minimum, uint maximum);
    // Sets the value and mirrors it; false once the user has cancelled.
    bool setProgress(uint value);

  public slots:
    // The first report (pos 0) sets the range 0 .. max and shows the dialog;
    // every report sets the value, mirrors it, answers in `allow` whether to go
    // on and lets pending events run.
    void onProgress(uint pos, uint max, bool &allow);

  private:
    QWin7Taskbar *taskbar;
};

#endif
