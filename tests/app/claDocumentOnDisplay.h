#pragma once

// What the tests of the real program on its display ask of its document windows and files.
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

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

// Opens the code view of `window` and types `marker` into its code as an HTML comment (use with
// ASSERT_NO_FATAL_FAILURE). The code view fills in a build of its own, under a sheet; it is asked
// for once only, as showing it again would parse the edit and so hide whether what was typed is
// taken. The code is clicked into until the program says the code field has the keyboard and holds
// the page's built code: keys typed before that are lost.
inline void TypeIntoCodeView(const claXvfbSession& session, QProcess* program, const claX11Window& window,
                             const QString& marker, int ms) {
  ASSERT_TRUE(session.Key(window, QStringLiteral("ctrl+k"))) << session.InputFailure().toStdString();
  const auto inCode = [](const QJsonObject& focus) {
    return focus["widget"].toString() == QLatin1String("claCodeTextArea") && focus["characters"].toInt() > 0 &&
           !focus["readOnly"].toBool();
  };
  bool editable = false;
  for (QDeadlineTimer deadline(claScaled(ms)); !editable && !deadline.hasExpired();) {
    ASSERT_TRUE(session.Click(window, 500, 400)) << session.InputFailure().toStdString();
    editable = session.WaitForFocusIn(program, window, inCode, 3000);
  }
  ASSERT_TRUE(editable) << "the code view showed no code to edit: " << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(window, QStringLiteral("ctrl+End"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Type(window, QStringLiteral("<!-- %1 -->").arg(marker))) << session.InputFailure().toStdString();
}
