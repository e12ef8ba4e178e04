#pragma once

#include "claPlaceCodeSnippetEngine.h"

class claTextFile;

// Places a page's code snippets into the page's output file of a build of all pages, when the
// file is closed and just before its text is written.
class claPlaceCodeSnippetEngineTextFile : public claPlaceCodeSnippetEngine {
 public:
  claPlaceCodeSnippetEngineTextFile(claTextFile* file, claCreateWebsite* website);

  claTextFile* File = nullptr;  // the owner of this engine; not owned

 protected:
  void Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before, const QString& after,
                              bool placeable) override;
  // Output files end every line with CR LF.
  QString TargetForm(const QString& text) const override;
};
