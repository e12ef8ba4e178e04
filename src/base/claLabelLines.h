#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The lines of a label as the site's page lays it out: a plain text in one font in a box of a
// given width, with the page's white-space and its overflow-wrap: anywhere. The site's markup
// keeps a label's blanks as typed (PageBlanks: a blank that starts the label or follows another
// is a no-break space there); the page then collapses every run of the blanks, tabs and line
// ends that are left into one place where a line may break, drops it at a line's start and end,
// and neither collapses nor breaks at a no-break space. A line breaks where claLineBreaks lets it (at a
// blank, inside a word after a hyphen ...), as late as it fits; a piece that no line holds alone
// breaks between two characters, at least one on each line. Every label the site shows as plain
// text (a form field's caption, a check box's and a radio button's, a note's paragraph) is laid
// out here, for the editor's drawing and its measure alike, and its markup carries the same
// overflow-wrap. Pure; any thread.
namespace claLabelLines {
// Where a label's text stands in its markup: at the label's start, or after other text of the
// same label (the part of a consent after its link, a note's paragraph after a line end), where a
// first blank is an ordinary one.
enum class Start { Label, Continued };

// The text as the site's markup holds it (claCreateWebsite::GetHtmlString writes exactly these
// blanks as "&nbsp;"): a blank that starts the text (at Start::Label) or follows an ordinary blank
// becomes a no-break space (U+00A0); everything else stands as typed.
QString PageBlanks(const QString& text, Start start = Start::Label);
// Whether the page collapses `c` with the white space beside it into one breakable blank.
bool Collapses(QChar c);
// The words of a text as the page holds it (after PageBlanks): the runs between collapsing white
// space, none empty. A no-break space belongs to the word it stands in.
QStringList Words(const QString& pageText);

struct Line {
  QString text;  // as drawn: a soft hyphen that ends the line shows as "-"
  double width = 0;
};
// The width of a text in the label's font, as the page measures it (claStyledText::PageMeasure).
using Measure = std::function<double(const QString&)>;

// The lines of a label typed as `text` (its blanks kept by PageBlanks from `start`). At least one
// line; an empty text gives one empty line.
std::vector<Line> Wrap(const QString& text, double width, const Measure& measure, Start start = Start::Label);
// The same breaking of a text as the page holds it, for a line that must pass `fits` (given the
// line as drawn), such as a button's caption with its paddings: the lines as drawn.
QStringList Break(const QString& pageText, const std::function<bool(const QString&)>& fits);

// The declaration every such label's class carries on the site, so that the page breaks a word no
// line holds as Wrap does (and a flex row's label can be narrower than that word).
inline QString WrapCss() { return QStringLiteral("overflow-wrap:anywhere;\n"); }
}  // namespace claLabelLines
