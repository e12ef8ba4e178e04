#pragma once

// A small shop for the tests of the cart and product exports: a project with pages, a cart and
// products, a host that answers the build's errors and questions, and a build of it into a folder.
#include "Multilingual.h"
#include "claBuildErrorReport.h"
#include "claCartProperties.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemCart.h"
#include "claItemFactory.h"
#include "claItemProduct.h"
#include "claItemWalk.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestUserInterface.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Answers every build error that asks for a value with the next of `values` (none left: cancel),
// records every report, and answers questions through a recording user interface.
class claShopHost : public claHost {
 public:
  claShopHost() {
    SetDataFolder(claHost::Current().DataFolder());
    auto ui = std::make_unique<claTestUserInterface>();
    interface = ui.get();
    SetUserInterface(std::move(ui));
    mBefore = &claHost::Current();
    claHost::Install(this);
  }
  ~claShopHost() override { claHost::Install(mBefore == this ? nullptr : mBefore); }
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    reports << report.message;
    if (!report.asksValue || values.isEmpty()) return claBuildErrorAnswer::Declined;
    if (value) *value = values.takeFirst();
    return claBuildErrorAnswer::Given;
  }
  // A sheet of several missing values is recorded as a whole and answered field by field as above.
  bool ShowMissingValues(const std::vector<claBuildErrorReport>& asked, QStringList* given) override {
    QStringList messages;
    for (const claBuildErrorReport& report : asked) messages << report.message;
    sheets << messages;
    return claHost::ShowMissingValues(asked, given);
  }
  void ProgramError(const claProgramErrorReport&, const QString& message) override { programErrors << message; }
  // The running program's version as the model asks it; empty: the build's.
  QString ShortVersion() const override { return shortVersion.isEmpty() ? claHost::ShortVersion() : shortVersion; }
  QString shortVersion;

  QStringList reports;
  QList<QStringList> sheets;
  QStringList values;
  QStringList programErrors;
  claTestUserInterface* interface = nullptr;

 private:
  claHost* mBefore = nullptr;
};

class claShopFixture {
 public:
  claShopFixture() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project = std::make_unique<claProject>();
  }

  // The build's folder: "out" in the fixture's temporary folder unless a test names another.
  QString Out() const { return outFolder.isEmpty() ? temp.path() + QStringLiteral("/out") : outFolder; }
  QString outFolder;
  QString Store() const { return Out() + QStringLiteral("/support/store"); }
  claCartProperties& Shop() { return project->GlobalCartProperties(); }

  claPage* AddPage(const QString& name) {
    claPage* page = claSiteFixtures::AddPage(*project, 0, name, name);
    claSiteFixtures::AddArea(*project, *page, 980, 400);
    return page;
  }
  claPageArea& AreaOf(claPage* page) { return *page->Area.back(); }

  template <class T>
  T* Add(const char* type, claPage* page, qint64 left, qint64 top, qint64 width, qint64 height) {
    auto item = claItemFactory::Create(QString::fromLatin1(type), project.get(), nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project->GetId());
    d.Assign(u"Left", left);
    d.Assign(u"Top", top);
    d.Assign(u"Width", width);
    d.Assign(u"Height", height);
    item->CallSetBase(project.get());
    T* raw = dynamic_cast<T*>(item.get());
    AreaOf(page).Space[0]->Item.push_back(std::move(item));
    return raw;
  }
  // Every page, area and item stamped as made at `seconds` (each page a second after the one
  // before): two sites made a second apart must not differ by the clock they were made at.
  void StampAsMadeAt(double seconds) {
    for (size_t p = 1; p < project->Page.size(); ++p) {
      claPage& page = *project->Page[p];
      page.Dyn().Assign(u"ModificationDate", claDate{seconds + double(p)});
      for (size_t a = 1; a < page.Area.size(); ++a) {
        page.Area[a]->Dyn().Assign(u"ModificationDate", claDate{seconds});
        for (const auto& space : page.Area[a]->Space)
          claItemWalk::Each(space->Item, [seconds](claPageItem& item) { item.Dyn().Assign(u"ModificationDate", claDate{seconds}); });
      }
    }
  }
  claItemCart* AddCart(claPage* page) { return Add<claItemCart>("Cart", page, 800, 10, 50, 50); }
  claItemProduct* AddProduct(claPage* page, const QString& id, const QString& name, double price, qint64 top = 100) {
    claItemProduct* product = Add<claItemProduct>("Product", page, 20, top, 136, 26);
    product->Dyn().Assign(u"ProductId", id);
    product->Dyn().Assign(u"Name", name);
    product->Dyn().Assign(u"Price", price);
    return product;
  }

  // A PNG of 200×80 pixels in one colour, put into the project's library; its media id.
  qint64 InsertPicture(Qt::GlobalColor colour, const char* name) {
    QImage picture(200, 80, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return project->Media().InsertMedia(png, QString::fromLatin1(name), picture, QString());
  }

  std::unique_ptr<claCreateWebsite> Build(bool preview = false) {
    return claSiteBuild(*project,
                        {.folder = Out(),
                         .kind = preview ? BuildKind::Preview : BuildKind::Export,
                         .websiteName = QStringLiteral("Shop")},
                        &progress)
        .Run()
        .website;
  }

  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Every file of the output, relative path and bytes.
  QList<QPair<QString, QByteArray>> OutputFiles() const {
    QList<QPair<QString, QByteArray>> files;
    QDirIterator it(Out(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.append({QDir(Out()).relativeFilePath(path), Read(path)});
    }
    return files;
  }

  QTemporaryDir temp;
  claShopHost host;
  claPerformProgress progress;
  std::unique_ptr<claProject> project;
};
