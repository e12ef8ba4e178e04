#pragma once

#include <QtGlobal>

// How many writes any property store has made, so far in this run, of the keys the page tree is
// made of ("Id", "Parent", "HasSubPages"), and of whole stores at once. A reader that kept what it
// derived from those keys knows it still holds while the count has not moved.
quint64 claTreeKeyWrites();
