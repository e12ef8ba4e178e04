#pragma once

// One page of a small site and the document a build writes for it, for the tests of one item's
// export.
#include "export/BuildFixture.h"

#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

class ItemPageFixture : public BuildFixture {
 protected:
  claPage* page = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    page = AddPage(1, 0, QStringLiteral("index"));
    NewRun(false);
  }
  void NewRun(bool preview) {
    html.reset();
    file.reset();
    site = Context(preview ? BuildKind::Preview : BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  // The stylesheet's rule of the class `cls`, braces included; empty when there is none.
  QString Rule(const QString& cls) const {
    const QString css = site->Style->ExportStyle();
    const qsizetype at = css.indexOf(u'.' + cls + QStringLiteral(" {"));
    return at < 0 ? QString() : css.mid(at, css.indexOf(u'}', at) - at + 1);
  }
};
