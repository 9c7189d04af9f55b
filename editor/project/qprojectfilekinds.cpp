#include "editor/project/qprojectfilekinds.h"

#include <QCoreApplication>
#include <iterator>

#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

namespace {

// Every kind of document, in the order of their values.
const QProjectFileKind kinds[] = {
    {.type = QProjectFileType::DefFile,
     .suffix = "def",
     .filter = "Definitions (*.def)",
     .captionText = 0,
     .caption = QT_TRANSLATE_NOOP("QInterface", "Save project"),
     .isProject = true,
     .characterOnly = false,
     .many = false,
     .versioned = false,
     .openedKeepsName = false,
     .make = [](QProject *project) -> QProjectFile * { return new QDefinitions(project); },
     .editor = "editor_def",
     .fileName = nullptr,
     .fileNames = nullptr,
     .keys = {},
     .namedOnce = 0,
     .what = QT_TRANSLATE_NOOP("QProject", "the definition")},
    {.type = QProjectFileType::SffFile,
     .suffix = "sff",
     .filter = "Sprites (*.sff)",
     .captionText = 72,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = false,
     .many = false,
     .versioned = true,
     .openedKeepsName = true,
     .make = [](QProject *project) -> QProjectFile * {
         return new QSprites(project, quint32(project->cacheType()), project->compression(),
                             QStreamCache::fastestLevel);
     },
     .editor = "editor_sff",
     .fileName = &QDefinitionFiles::spriteFile,
     .fileNames = nullptr,
     .keys = {{"files", "sprite", false},
              {"files", "spr", false},
              {"bgdef", "spr", false},
              {"scenedef", "spr", false},
              {"def", "file", false}},
     .namedOnce = 1,
     .what = QT_TRANSLATE_NOOP("QProject", "the sprite archive")},
    {.type = QProjectFileType::AirFile,
     .suffix = "air",
     .filter = "Animations (*.air)",
     .captionText = 143,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false,
     // over the text the project keeps for it
     .make = [](QProject *project) -> QProjectFile * {
         return new QAnimations(project, project->animationText());
     },
     .editor = "editor_air",
     .fileName = &QDefinitionFiles::animationFile,
     .fileNames = nullptr,
     .keys = {{"files", "anim", false}},
     .namedOnce = 2,
     .what = QT_TRANSLATE_NOOP("QProject", "the animations")},
    {.type = QProjectFileType::CmdFile,
     .suffix = "cmd",
     .filter = "Commands (*.cmd)",
     .captionText = 206,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false,
     .make = [](QProject *project) -> QProjectFile * { return new QCommands(project); },
     .editor = "editor_cmd",
     .fileName = &QDefinitionFiles::commandFile,
     .fileNames = nullptr,
     .keys = {{"files", "cmd", false}},
     .namedOnce = 4,
     .what = QT_TRANSLATE_NOOP("QProject", "the commands")},
    {.type = QProjectFileType::StateFile,
     .suffix = "cns",
     .filter = "Constants (*.cns);;States (*.st);;Text (*.txt);;Lua script (*.lua)",
     .captionText = 211,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = true,
     .versioned = false,
     .openedKeepsName = false,
     // checked against the engine version the definition gives
     .make = [](QProject *project) -> QProjectFile * {
         return new QSyntaxTextEditor(project, QProjectFileType::StateFile, false,
                                      project->definitions()->version(), true);
     },
     .editor = "editor_st",
     .fileName = nullptr,
     .fileNames = &QDefinitionFiles::stateFiles,
     .keys = {{"files", "cns", false}, {"files", "st", true}},
     .namedOnce = 0,
     .what = QT_TRANSLATE_NOOP("QProject", "the state file")},
    {.type = QProjectFileType::SndFile,
     .suffix = "snd",
     .filter = "Sounds (*.snd)",
     .captionText = 224,
     .caption = nullptr,
     .isProject = false,
     .characterOnly = true,
     .many = false,
     .versioned = false,
     .openedKeepsName = false,
     .make = [](QProject *project) -> QProjectFile * {
         return new QSounds(project, quint32(project->cacheType()), project->compression(), -1);
     },
     .editor = "editor_snd",
     .fileName = &QDefinitionFiles::soundFile,
     .fileNames = nullptr,
     .keys = {{"files", "sound", false}},
     .namedOnce = 3,
     .what = QT_TRANSLATE_NOOP("QProject", "the sound archive")},
};

} // namespace

const QProjectFileKind *QProjectFileKinds::begin() const {
    return std::begin(kinds);
}

const QProjectFileKind *QProjectFileKinds::end() const {
    return std::end(kinds);
}

QProjectFileKinds projectFileKinds() {
    return {};
}

const QProjectFileKind *projectFileKind(QProjectFileType type) {
    for (const QProjectFileKind &kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

const QProjectFileKind &projectFileKind(const QProjectFile *document) {
    return *projectFileKind(document->fileType());
}

const QProjectFileKind *projectFileKindOfSuffix(const QString &suffix) {
    for (const QProjectFileKind &kind : kinds)
        if (suffix.compare(QLatin1String(kind.suffix), Qt::CaseInsensitive) == 0) return &kind;
    return nullptr;
}
