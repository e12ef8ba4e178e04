#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class claItemText;
class claProject;

// What the rows of a text's selection do once their base row wrote a confirmed change into the
// selection record. Main thread only.
namespace claSelectionRows {
// Web text editor: sends the named groups of the editor's selection record to its page
// (setSelFont) on the canvas of `project`. Nothing is sent for no group or without an editor.
void Send(claProject* project, const QStringList& groups);
// Canvas editing: restyles the selection of `item` with the named groups in one undo step.
void Restyle(claItemText* item, const QStringList& groups, bool paragraph = true);
// The groups a text style dialog marked as changed, in a fixed order.
QStringList Marked(const QHash<QString, bool>& changed);
}  // namespace claSelectionRows
