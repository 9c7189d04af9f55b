// The kinds of document the kit ships. Each kind's record is its own code's
// (QDefinitions::fileKind, QSprites::fileKind ...); this registers them, and
// gives the project's typed accessors to their documents (QProject::sprites
// ...), so that the project's own code names no kind.
#ifndef PM3_PROJECT_QPROJECTFILEKINDS_H
#define PM3_PROJECT_QPROJECTFILEKINDS_H

#include "editor/model/qprojectfile.h"

// Registers the kit's kinds of document (registerProjectFileKind), once: a
// project and a definition do as they are made (a definition's list of files is
// read by the kinds' keys), and so does the window before its editors are
// registered (an editor's switch action is named by its kind's record).
// A kind the kit does not ship registers itself before the first project that
// is to hold it is made.
void registerKitFileKinds();

#endif
