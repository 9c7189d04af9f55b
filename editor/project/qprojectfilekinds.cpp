/*
 * Registers the kit's document kinds once per process, then finds a project's documents by each
 * kind's type and hands them out as their concrete classes.
 */
#include "editor/project/qprojectfilekinds.h"

#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

void registerKitFileKinds() {
    // The static's initialiser runs on the first call only, so later calls register nothing twice.
    static const bool registered = [] {
        // the sprite archive asks its project's kind
        QSprites::setProjectTypeResolver([](QProject *project) { return project->type(); });
        // Listed in the order a save takes the documents: definition first, sound archive last.
        for (const QProjectFileKind *kind :
             {&QDefinitions::fileKind(), &QSprites::fileKind(), &QAnimations::fileKind(),
              &QCommands::fileKind(), &QSyntaxTextEditor::stateFileKind(), &QSounds::fileKind()})
            registerProjectFileKind(*kind);
        return true;
    }();
    (void)registered;
}

// --- the project's documents of the kit's kinds

QSprites *QProject::sprites() const {
    // The cast is unchecked: it relies on the kind's `make` having built this class. Null stays
    // null.
    return static_cast<QSprites *>(document(QSprites::fileKind().type));
}

QAnimations *QProject::animations() const {
    return static_cast<QAnimations *>(document(QAnimations::fileKind().type));
}

QSyntaxTextEditor *QProject::animationText() const {
    return static_cast<QSyntaxTextEditor *>(textOf(QAnimations::fileKind().type));
}

QCommands *QProject::commands() const {
    return static_cast<QCommands *>(document(QCommands::fileKind().type));
}

QSounds *QProject::sounds() const {
    return static_cast<QSounds *>(document(QSounds::fileKind().type));
}

int QProject::statesCount() const {
    // `value` gives an empty list for an absent kind, hence 0, without adding an entry.
    return documents_.value(QSyntaxTextEditor::stateFileKind().type).size();
}

QSyntaxTextEditor *QProject::states(int i) const {
    // With two state files, index 2 gives null.
    return static_cast<QSyntaxTextEditor *>(document(QSyntaxTextEditor::stateFileKind().type, i));
}
