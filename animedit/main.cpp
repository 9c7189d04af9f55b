// tovrin's program entry: Allegro's entry hands the arguments to the editor.
#include <allegro.h>

#include "animedit/app/editor.h"

int main(int argc, char **argv) {
    return Tovrin_Main(argc, argv);
}
END_OF_MAIN()
