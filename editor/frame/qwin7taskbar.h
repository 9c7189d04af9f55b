// The taskbar button of the main window: one thumbnail per open project and
// the progress of long operations. This desktop has no taskbar service that
// takes per-window tabs or button progress, so the button never announces
// itself: the taskbar stays inactive, its tab operations change nothing and
// never fail, and the progress calls only remember what they were asked to
// show. The thumbnail picture of a project is still chosen by the interface
// (QInterface::win7Thumb), through getTabImage.
#ifndef PM3_FRAME_QWIN7TASKBAR_H
#define PM3_FRAME_QWIN7TASKBAR_H

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

class QWin7Taskbar : public QObject {
    Q_OBJECT
  public:
    explicit QWin7Taskbar(QWidget *window);

    // The message by which a taskbar announces the button; none here.
    void registerMessage();
    // A native message of the main window; true when it was the announcement.
    bool handleMessage(void *message);

    void setProgressValue(int value, int maximum);
    // 0 no progress, 1 indeterminate, 2 normal, 4 error, 8 paused.
    void setProgressState(int state);

    void addTab(const QString &title, const QIcon &icon, const QPixmap &picture);
    void updateTab(int index, const QString &title, const QIcon &icon, const QPixmap &picture);
    void setActiveTab(int index);
    void moveTab(int from, int to);
    void removeTab(int index);
    // The picture the thumbnail of a tab shows at `size`: the tab's own when it
    // has one, else the one the interface gives through getTabImage.
    QPixmap tabBitmap(int index, const QSize &size, bool live);

    // True once the taskbar announced the button (never on this desktop).
    bool isActive() const { return active; }
    // What the button was last asked to show.
    int progressValue() const { return value; }
    int progressMaximum() const { return maximum; }
    int progressState() const { return state; }

  signals:
    void onInitialize();
    void onTabClick(int index);
    void onTabClose(int index);
    void onTabHover(int index);
    QPixmap getTabImage(int index, QSize size, bool live);

  private:
    QWidget *window;
    bool active = false;
    int value = 0;
    int maximum = 0;
    int state = 0;
};

#endif
