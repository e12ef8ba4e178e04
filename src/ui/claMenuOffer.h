#pragma once

#include <functional>

class QAction;
class QMenu;

// Offers a button's drop-down menu in another menu (a contextual menu): a menu with entries as a
// submenu of copies of its entries, made by `copyEntry` (nullptr for entries not to copy;
// separators are kept), a menu without entries as one entry that runs `chosen`. What is added
// belongs to `target`, so it stays usable after the button rebuilt its own menu. Returns the
// added action.
QAction* claOfferMenuIn(QMenu* menu, QMenu* target, std::function<void()> chosen,
                        const std::function<QAction*(QAction* entry, QMenu* into)>& copyEntry);
