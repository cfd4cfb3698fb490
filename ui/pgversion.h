// The program's version: the system reads its major and minor numbers from the module's
// information, the logo shows all three.
#ifndef PAGREL_UI_PGVERSION_H
#define PAGREL_UI_PGVERSION_H

#define PAGREL_VERSION_MAJOR 0
#define PAGREL_VERSION_MINOR 7
#define PAGREL_VERSION_PATCH 1

#define PAGREL_VERSION_STRING_(n) #n
#define PAGREL_VERSION_STRING(n) PAGREL_VERSION_STRING_(n)
// "0.7.1"
#define PAGREL_VERSION_TEXT                                                                  \
    PAGREL_VERSION_STRING(PAGREL_VERSION_MAJOR) "." PAGREL_VERSION_STRING(PAGREL_VERSION_MINOR) "." \
        PAGREL_VERSION_STRING(PAGREL_VERSION_PATCH)

#endif
