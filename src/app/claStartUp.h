#pragma once

class claApplication;
class claWindowMenuWindow;

// The start-up sequence of the program: data folder, language, menus, first window.
namespace claStartUp {
// Returns 0 when the program can enter its event loop, kHandedOver when a running program took the
// request (this one ends with status 0), otherwise the exit status.
constexpr int kHandedOver = -1;
int Run(claApplication& app);

// The program's first window when no document opens at start, with the menu bar (New and Open
// act; File > Close closes it): a Window-menu window that stands in as the start window and
// closes when a document window opens. It deletes itself when closed.
claWindowMenuWindow* OpenMainWindow(claApplication& app);

// The last step of a run, at quit: the settings reach their file, but only from a run whose
// start-up had loaded them.
void AtQuit(claApplication& app);
}  // namespace claStartUp
