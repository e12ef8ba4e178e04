#pragma once

// A box that waits on a person's answer: a dialog of the program shown with a loop of its own (a
// modal QDialog) that asks or tells something — a message, a file chooser, a build's error report,
// the missing values of a form, the program error. A progress sheet or a window the user works in
// for a while (a publish dialog runs its whole publish modally) is none.
//
// The one rule both the program's box report (SOLVANTO_BOX_LOG) and the tests that answer boxes
// read, so that what a test expects to answer is what the program says it showed.
#include <QString>
#include <QStringList>

class QWidget;

namespace claModalBox {

// Whether `widget` is such a box; `shown` asks that it be visible now (a box reported from its own
// show event is not yet).
bool IsBox(const QWidget* widget, bool shown = true);

// What a box shows: its title, then the texts of its labels and fields and the captions of its
// buttons, each once, in the order of its widgets.
QStringList Texts(const QWidget& box);

}  // namespace claModalBox
