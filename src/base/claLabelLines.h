#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The lines of a label as the site's page lays it out: a plain text in one font in a box of a
// given width, with the page's white-space (blanks, tabs and line ends are blanks, and runs of
// them collapse) and its overflow-wrap: anywhere. A line breaks where claLineBreaks lets it (at a
// blank, inside a word after a hyphen ...), as late as it fits; a piece that no line holds alone
// breaks between two characters, at least one on each line. Every label the site shows as plain
// text (a form field's caption, a check box's and a radio button's, a note's paragraph) is laid
// out here, for the editor's drawing and its measure alike, and its markup carries the same
// overflow-wrap. Pure; any thread.
namespace claLabelLines {
struct Line {
  QString text;  // as drawn: a soft hyphen that ends the line shows as "-"
  double width = 0;
};
// The width of a text in the label's font, as the page measures it (claStyledText::PageMeasure).
using Measure = std::function<double(const QString&)>;

// At least one line; an empty text gives one empty line.
std::vector<Line> Wrap(const QString& text, double width, const Measure& measure);
// The same breaking for a line that must pass `fits` (given the line as drawn), such as a
// button's caption with its paddings: the lines as drawn.
QStringList Break(const QString& text, const std::function<bool(const QString&)>& fits);

// The declaration every such label's class carries on the site, so that the page breaks a word no
// line holds as Wrap does (and a flex row's label can be narrower than that word).
inline QString WrapCss() { return QStringLiteral("overflow-wrap:anywhere;\n"); }
}  // namespace claLabelLines
