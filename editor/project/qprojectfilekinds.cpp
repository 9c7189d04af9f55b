#include "editor/project/qprojectfilekinds.h"

#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"

void registerKitFileKinds() {
    static const bool registered = [] {
        for (const QProjectFileKind *kind :
             {&QDefinitions::fileKind(), &QSprites::fileKind(), &QAnimations::fileKind(),
              &QCommands::fileKind(), &QSyntaxTextEditor::stateFileKind(), &QSounds::fileKind()})
            registerProjectFileKind(*kind);
        return true;
    }();
    (void)registered;
}
