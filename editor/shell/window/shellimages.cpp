/*
 * Registers the compiled-in shellimages resource with Qt's resource system by hand.
 */
#include "editor/shell/window/shellimages.h"

#include <QtGlobal>

static void initResource() {
    Q_INIT_RESOURCE(shellimages);
}

void initShellImages() {
    initResource();
}
