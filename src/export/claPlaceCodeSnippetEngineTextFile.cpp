#include "claPlaceCodeSnippetEngineTextFile.h"

#include "claCodeSnippet.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPageTurns.h"
#include "claTextFile.h"

claPlaceCodeSnippetEngineTextFile::claPlaceCodeSnippetEngineTextFile(claTextFile* file, claCreateWebsite* website)
    : File(file) {
  c = website;
}

void claPlaceCodeSnippetEngineTextFile::Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before,
                                                               const QString& after, bool placeable) {
  if (!File) throw claNilObjectException(QStringLiteral("The code snippets have no output file."));
  const QString code = TargetForm(snippet.Dyn().GetString(u"Code"));
  QString& buffer = File->Buffer();
  if (buffer.isEmpty()) {
    buffer = code;
  } else if (!placeable) {
    // The generated code changed so much that the snippet's place is gone. The code is left out of
    // this file, but the build keeps a note of it so that the loss can be told.
    // In the order of the pages: a page exported side by side adds its note in its turn.
    if (c) {
      QString note = File->OutputFile() + QLatin1Char('\t') + code;
      claCreateWebsite* const run = c;
      if (!claPageTurns::AtCommit([run, note] { run->UnplacedCodeSnippets.append(note); })) run->UnplacedCodeSnippets.append(note);
    }
  } else {
    const qsizetype h = InsertionPoint(buffer, before, after);
    buffer.insert(h, code);
  }
  Text = buffer;
}

QString claPlaceCodeSnippetEngineTextFile::TargetForm(const QString& text) const {
  QString out;
  claTextFile::AppendCrLf(out, text);
  return out;
}
