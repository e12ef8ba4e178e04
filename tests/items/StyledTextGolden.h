#pragma once

// The golden rich text (styledtext/golden.runs) and the project it belongs to: two pages (the
// text's page "index", id 1, and "next", id 2, which its page link names), a picture (media key 1,
// the picture list's marker), a text file (media key 2, the file link's target), a text style of
// the user's (template id 1, the right-aligned paragraph's) and link state styles that change the
// colour on hover, on click and after a visit. The integration tests export the same text into a
// page that a browser and the checker read.
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <memory>

#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claTextFile.h"

namespace StyledTextGolden {

inline QString Folder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/styledtext/"); }

// A fixture file as the program reads the run format: UTF-8, every byte kept (line ends included).
inline QString ReadFixture(const QString& name) {
  QFile f(Folder() + name);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline QByteArray PngOf(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

struct Site {
  claProject project;
  claDynamicVariables owner;
  claPage* page = nullptr;
  claPage* next = nullptr;
  qint64 picture = 0, file = 0, style = 0;
  std::unique_ptr<claStyledText> text;
  std::unique_ptr<claCreateWebsite> website;
  std::unique_ptr<claTextFile> output;
  std::unique_ptr<claHtmlFile> html;

  // The site is built into `folder`; `runs` replaces the golden text when given.
  explicit Site(const QString& folder, const QString& runs = ReadFixture(QStringLiteral("golden.runs"))) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    page = project.Page.back().get();
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("next")));
    next = project.Page.back().get();

    QImage marker(10, 10, QImage::Format_ARGB32);
    marker.fill(QColor(20, 120, 200));
    picture = project.Media().InsertMedia(PngOf(marker), QStringLiteral("marker.png"), QImage(), QString());
    file = project.Media().InsertMedia(QByteArrayLiteral("Opening hours\n"), QStringLiteral("hours.txt"), QImage(),
                                       QStringLiteral("Our opening hours"));

    auto [font, store] = project.FontTemplates().NewTemplateStyle();
    store->Assign(u"FontEnabled", true);
    store->Assign(u"Font", QStringLiteral("Georgia\rserif"));
    store->Assign(u"ColorEnabled", true);
    store->Assign(u"Color", claColor(0, 90, 60));
    style = project.FontTemplates().AddFont(std::move(font), std::move(store), QStringLiteral("Note"));

    owner.Assign(u"Id", qint64(5));
    owner.Assign(u"VisitedChangeFont", true);
    owner.Assign(u"HoverColorEnabled", true);
    owner.Assign(u"HoverColor", claColor(200, 0, 0));
    owner.Assign(u"ActiveColorEnabled", true);
    owner.Assign(u"ActiveColor", claColor(0, 160, 0));
    owner.Assign(u"VisitedColorEnabled", true);
    owner.Assign(u"VisitedColor", claColor(110, 0, 140));
    text = std::make_unique<claStyledText>(&owner, &project);
    text->SetBase(&project);
    if (!runs.isEmpty()) text->SetStyledText(runs);

    website = std::make_unique<claCreateWebsite>(&project, folder, BuildKind::Export);
    output = std::make_unique<claTextFile>(website->GetFileOfPage(page), QDateTime::fromSecsSinceEpoch(1700000000),
                                           QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(output.get(), page, &project);
  }

  // Exports the text into the page's body and answers what it wrote.
  QString Body() {
    const qsizetype before = html->BodyText().size();
    text->Export(*html, *website, 0, 0);
    return html->BodyText().mid(before);
  }
};

}  // namespace StyledTextGolden
