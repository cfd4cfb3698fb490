// The surroundings the program's layers expect, as after start-up.
#ifndef PAGREL_TESTS_TOOLKITSETUP_H
#define PAGREL_TESTS_TOOLKITSETUP_H

// Opens the screen in testBaseFolder(), sets the preferences and key bindings to their defaults
// and loads the shared fonts and textures. The toolkit is loaded once per process, as the
// program does and never releases it; the preferences and bindings are set anew on every call,
// so a test that calls it starts from the defaults whatever ran before.
void setUpToolkit();

#endif
