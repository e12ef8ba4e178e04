#include "claPlaceCodeSnippetEngineCodeTextArea.h"

#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPage.h"

claPlaceCodeSnippetEngineCodeTextArea::claPlaceCodeSnippetEngineCodeTextArea(claCodeTextArea* view)
    : CodeTextArea(view) {}

void claPlaceCodeSnippetEngineCodeTextArea::Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before,
                                                                   const QString& after, bool placeable) {
  if (!CodeTextArea) throw claNilObjectException(QStringLiteral("The code snippets have no code view."));
  claCodeTextArea& view = *CodeTextArea;
  const QString code = snippet.Dyn().GetString(u"Code");
  const QString text = view.Text();
  if (text.isEmpty()) {
    view.SetSelTextColor(claCodeTextArea::SnippetColor());
    view.AssignText(code);
  } else if (placeable) {
    // The anchors are searched in UTF-16 units; the view counts characters.
    const qsizetype h = InsertionPoint(text, before, after);
    view.SetSelStart(claTextAreaSelectAll::UnitsToCharacters(text, h));
    view.SetSelTextColor(claCodeTextArea::SnippetColor());
    view.SetSelText(code);
  } else {
    if (!view.Page) throw claNilObjectException(QStringLiteral("The code view shows no page."));
    // Kept apart for the user rather than lost. Written into the record itself: placing snippets
    // is no edit of the user's, so it takes no undo step; the view's Modified flag makes the next
    // parse of the snippets record the change.
    claDynamicVariables& list = view.Page->Snippets().Dyn();
    const QString collected = list.Lookup(u"NotAllocatedCode", QString()).ToString();
    list.Assign(u"NotAllocatedCode", QString(collected + QStringLiteral("\n\n") + code).trimmed());
    view.Modified = true;
  }
  Text = view.Text();
}

QString claPlaceCodeSnippetEngineCodeTextArea::TargetForm(const QString& text) const {
  QString form = text;
  form.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  form.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return form;
}
