// Command codes a layer's update returns to the main loop.
#ifndef PAGREL_UI_PGCOMMANDS_H
#define PAGREL_UI_PGCOMMANDS_H

enum {
    PG_CMD_NONE = 0,
    PG_CMD_CLOSE_TOP_LAYER = 1,
    PG_CMD_REDRAW = 2,
    PG_CMD_EXIT = 3,
    PG_CMD_RELOAD = 4,
    PG_CMD_MAIN_MENU_POPUP = 5,
    // The document on top ran out of memory: every layer gives way to the error screen.
    PG_CMD_OUT_OF_MEMORY = 6,
    PG_CMD_OPEN_FILE = 20,
    PG_CMD_SET_FONT = 21,
    PG_CMD_SET_TXT_FG_COLOR = 22,
    PG_CMD_SET_TXT_BG_COLOR = 23,
    PG_CMD_SET_PDF_BG_COLOR = 24,
    // The main menu's Continue or Recent documents chose a document: open it (getChosenDocument).
    PG_CMD_OPEN_DOCUMENT = 25,
    // The on-screen keyboard accepted a search: the document on top looks for its text.
    PG_CMD_FIND = 30,
    // The keyboard accepted a PDF's password, or was left: the file is opened with it, or the
    // error screen stays.
    PG_CMD_PASSWORD = 31,
    PG_CMD_PASSWORD_CANCELLED = 32,
    PG_CMD_INVOKE_MAIN_MENU = 100,
    PG_CMD_INVOKE_OPEN_FILE = 101,
    PG_CMD_INVOKE_SELECT_FONT = 102,
    PG_CMD_INVOKE_TXT_FG_COLOR = 103,
    PG_CMD_INVOKE_TXT_BG_COLOR = 104,
    PG_CMD_INVOKE_PDF_BG_COLOR = 105,
    // The document asks for the keyboard to type a search in.
    PG_CMD_INVOKE_FIND = 106,
};

#endif
