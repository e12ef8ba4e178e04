#pragma once

// What the tests of the real program on its display ask of its document windows and files.
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claXvfbSession.h"

#include <QFile>
#include <QString>

// Whether the project file `path` holds a code snippet containing `marker`.
inline bool ProjectHoldsCode(const QString& path, const QString& marker) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const claProjectFile::ReadResult read = claProjectFile::Read(file, false, path);
  if (!read.project) return false;
  for (size_t i = 1; i < read.project->Page.size(); ++i)
    for (const auto& snippet : read.project->Page[i]->Snippets().Snippet)
      if (snippet->Dyn().GetString(u"Code").contains(marker)) return true;
  return false;
}

// A document window of the program `pid` whose title begins with `fileName`.
inline bool IsDocumentWindowOf(const claX11Window& w, const QString& fileName, qint64 pid) {
  return w.pid == pid && !w.IsDialog() && w.name.startsWith(fileName);
}
