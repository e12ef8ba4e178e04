#pragma once

#include "ModalDialogAnswer.h"
#include "winDesigns.h"

#include <functional>

// Answers the next design chooser that comes up (it runs modally, inside the window's timer):
// `user` runs once, on the main thread, as soon as a chooser is visible. Gives up after `ms`.
inline void AnswerDesignChooser(std::function<void(winDesigns&)> user, int ms = 20000) {
  AnswerDialog<winDesigns>(std::move(user), ms);
}
