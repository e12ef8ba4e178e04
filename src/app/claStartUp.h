#pragma once

class claApplication;

// The start-up sequence of the program: data folder, language, menus, first window.
namespace claStartUp {
// Returns 0 when the program can enter its event loop, otherwise the exit status.
int Run(claApplication& app);
}
