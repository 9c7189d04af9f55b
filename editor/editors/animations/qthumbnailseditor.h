// The thumbnails panel: the sprites of one group of the project's archive as
// small pictures, turned into frames of the animation being edited (after its
// current frame, or gathered into a new animation) or saved as image files.
// The group shown last is remembered per project, on its animation model.
#ifndef PM3_EDITORS_ANIMATIONS_QTHUMBNAILSEDITOR_H
#define PM3_EDITORS_ANIMATIONS_QTHUMBNAILSEDITOR_H

#include <QAbstractListModel>
#include <QList>
#include <QPixmap>

#include "editor/frame/qinterfaceeditor.h"

class QAnimations;
class QComboBox;
class QGraphicWorkspace;
class QListView;
class QSprites;

// The per-project record of the panel, kept on the animation model.
class QThumbnailsData : public QObjectUserData {
  public:
    enum { Slot = 2 };
    int group = 0;
    // The record of the model, made (group 0) when it has none and `create` is set.
    static QThumbnailsData *of(QAnimations *animations, bool create);
};

class QThumbModel : public QAbstractListModel {
    Q_OBJECT
  public:
    struct Item {
        QPixmap pixmap;
        int index = 0; // the sprite's number within its group
    };
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Shows the sprites of group `group` of the archive at edge `size`.
    void fill(QSprites *sprites, int group, int size);
    const QList<Item> &items() const { return list; }

  private:
    QList<Item> list;
};

class QThumbnailsEditor : public QInterfaceExtraEditor {
    Q_OBJECT
  public:
    // Made after the interface and its graphic workspace.
    QThumbnailsEditor();
    ~QThumbnailsEditor() override;

    QExtraEditorType type() override { return QExtraEditorType::Thumbnails; }
    const char *name() override { return "thumbnails"; }
    bool isModified() override { return false; }
    void activate(bool current) override;
    void applyConfig() override {}
    void setProject(QProject *project) override;
    unsigned textId() override { return 253; }
    void retranslate(QTranslationUnit *) override {}

    QThumbModel *model() const { return model_; }
    QListView *view() const { return view_; }
    QComboBox *groupList() const { return groups; }
    // The group the thumbnails show.
    int shownGroup() const;

  signals:
    void enabled(bool on);
    void setGroup(int row);

  public slots:
    void grpChanged(int row);
    void add();
    void addAll();
    void newAnim();
    void newAnimAll();
    void save();
    // Enables the actions when there is a group to show.
    void refreshEnabled();

  protected:
    // The image file name of the save command; empty when cancelled.
    virtual QString askImageName(const QString &folder);

  private:
    QList<int> selectedRows() const;
    QList<int> allRows() const;
    void addFrames(const QList<int> &rows);
    void newAnimation(const QList<int> &rows);
    // Makes the animations editor current; the animation its canvas shows.
    class QAnimation *editedAnimation();

    QGraphicWorkspace *workspace = nullptr;
    QProject *project = nullptr;
    QComboBox *groups = nullptr;
    QListView *view_ = nullptr;
    QThumbModel *model_ = nullptr;
    QThumbnailsData *data = nullptr;
    QAnimations *animations = nullptr;
    QSprites *sprites = nullptr;
    bool reacting = true;
};

#endif
