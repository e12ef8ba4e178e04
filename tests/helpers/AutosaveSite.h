#pragma once

#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"

#include <QImage>
#include <memory>

// A small site that loads back whole: one page with one area. `marker` travels in the file as
// the project's information text, so a test can tell which save a file holds; `mediaBytes` adds a
// media entry of that size (an autosave keeps it; it makes a write take measurable time).
inline std::unique_ptr<claProject> MakeAutosaveSite(const QString& marker, int mediaBytes = 0) {
  auto p = std::make_unique<claProject>();
  p->Information = marker;
  auto page = std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), 0,
                                        QStringLiteral("index"));
  page->Area.push_back(
      std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), QString()));
  page->Area.back()->SkipToSpace(0);
  p->Page.push_back(std::move(page));
  if (mediaBytes > 0)
    p->Media().InsertMedia(QByteArray(mediaBytes, 'm'), QStringLiteral("big.bin"), QImage(), QString());
  return p;
}
