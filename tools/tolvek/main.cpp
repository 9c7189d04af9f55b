#include "tools/tolvek/tolvek.h"

int main(void) {
    return SoundBuilderMain();
}
