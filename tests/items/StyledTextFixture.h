#pragma once

#include "claDynamicVariables.h"
#include "claProject.h"
#include "claStyledText.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A text of a project, owned by a store of its own, with helpers to make and read runs.
class StyledTextTest : public ::testing::Test {
 protected:
  claProject project;
  claDynamicVariables owner;
  std::unique_ptr<claStyledText> text = std::make_unique<claStyledText>(&owner, &project);

  // One run in the run format with the default fields and the given extra fields (each closed by "|").
  static QString Run(const QString& runText, const QString& extra = QString()) {
    return runText + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|") + extra + u'\\';
  }

  // Replaces the whole text by the given runs, each a text and its extra fields.
  void SetRuns(std::initializer_list<std::pair<QString, QString>> runs) {
    QString s;
    for (const auto& [t, extra] : runs) s += Run(t, extra);
    ASSERT_TRUE(text->SetStyledText(s));
  }

  QStringList Texts() const {
    QStringList out;
    for (qint64 i = 1; i <= text->RunCount(); ++i) out << text->Run(i).TempText;
    return out;
  }

  claDynamicVariables& RunDyn(qint64 i) const { return text->Run(i).Dyn(); }
};
