#pragma once

#include "claPlaceCodeSnippetEngine.h"

class claCodeTextArea;

// Places a page's code snippets into the code view, in the snippet colour, each time the view is
// filled with the page's code. Code that has lost its place is kept in the page's
// "NotAllocatedCode" instead of being dropped. Runs on the main thread.
class claPlaceCodeSnippetEngineCodeTextArea : public claPlaceCodeSnippetEngine {
 public:
  explicit claPlaceCodeSnippetEngineCodeTextArea(claCodeTextArea* view);

  claCodeTextArea* CodeTextArea = nullptr;  // the owner of this engine; not owned

 protected:
  void Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before, const QString& after,
                              bool placeable) override;
  // The view holds single line ends; anchors cut from code with CR LF or CR line ends match too.
  QString TargetForm(const QString& text) const override;
};
