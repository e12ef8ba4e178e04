#include "claPlaceCodeSnippetEngineCodeTextArea.h"

#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPage.h"

#include <QTextCursor>

claPlaceCodeSnippetEngineCodeTextArea::claPlaceCodeSnippetEngineCodeTextArea(claCodeTextArea* view)
    : CodeTextArea(view) {}

void claPlaceCodeSnippetEngineCodeTextArea::Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before,
                                                                   const QString& after, bool placeable) {
  if (!CodeTextArea) throw claNilObjectException(QStringLiteral("The code snippets have no code view."));
  claCodeTextArea& view = *CodeTextArea;
  // The view turns every line end into one of its own; inserted in that form, the code extends
  // the engine's copy of the text exactly as it extends the view's, and the text need not be read
  // back (a whole copy of the page per snippet).
  QString code = snippet.Dyn().GetString(u"Code");
  code.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : code)
    if (c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
      c = QLatin1Char('\n');
  if (Text.isEmpty()) {
    view.SetSelTextColor(claCodeTextArea::SnippetColor());
    view.AssignText(code);
    Text = code;
  } else if (placeable) {
    // Found in UTF-16 units of the text, which are the document's cursor positions.
    const qsizetype h = InsertionPointInText(before, after);
    QTextCursor caret(view.document());
    caret.setPosition(int(h));
    view.setTextCursor(caret);
    view.SetSelTextColor(claCodeTextArea::SnippetColor());
    view.SetSelText(code);
    Text.insert(h, code);
  } else {
    if (!view.Page) throw claNilObjectException(QStringLiteral("The code view shows no page."));
    // Kept apart for the user rather than lost. Written into the record itself: placing snippets
    // is no edit of the user's, so it takes no undo step; the view's Modified flag makes the next
    // parse of the snippets record the change.
    if (!snippet.CollectedAsNotAllocated) {
      claDynamicVariables& list = view.Page->Snippets().Dyn();
      const QString collected = list.Lookup(u"NotAllocatedCode", QString()).ToString();
      list.Assign(u"NotAllocatedCode", QString(collected + QStringLiteral("\n\n") + snippet.Dyn().GetString(u"Code")).trimmed());
      snippet.CollectedAsNotAllocated = true;
    }
    view.Modified = true;
  }
}

QString claPlaceCodeSnippetEngineCodeTextArea::TargetForm(const QString& text) const {
  QString form = text;
  form.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  form.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return form;
}
