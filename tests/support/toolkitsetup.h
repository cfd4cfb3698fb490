// The surroundings the program's layers expect, as after start-up.
#ifndef PAGREL_TESTS_TOOLKITSETUP_H
#define PAGREL_TESTS_TOOLKITSETUP_H

#include <stdint.h>

// Opens the screen in testBaseFolder(), sets the preferences and key bindings to their defaults
// and loads the shared fonts and textures. The toolkit is loaded once per process, as the
// program does and never releases it; the preferences and bindings are set anew on every call,
// so a test that calls it starts from the defaults whatever ran before.
void setUpToolkit();

// A frame on black with the drawing state the program's bottom layer leaves for the layers
// above it; endLayerFrame finishes and shows it and returns the shown frame (480x272, `stride`
// pixels per row).
void beginLayerFrame();
const uint32_t* endLayerFrame(int& stride);

#endif
