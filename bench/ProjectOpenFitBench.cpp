// The open of a saved project of 500 pages whose texts were saved in frames too small for them
// (laid out elsewhere, with other fonts): the file read alone, and the read with the fitting of
// every frame to its content that an open into the document window does, both in this process,
// the best of three runs each. A project whose frames already hold their texts is timed too: the
// fitting then only measures.
#include "BenchGuiMain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFitFrames.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"

namespace {
constexpr int kPages = 500;
constexpr int kTexts = 6;

QByteArray Runs(const QString& text, int size) {
  return (text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size)).toUtf8();
}

std::unique_ptr<claProject> Make() {
  auto p = std::make_unique<claProject>();
  const QString words = QStringLiteral(
      "A paragraph of the page that tells its visitors what the site offers, where to find it and "
      "how to reach the people behind it, in a few lines that wrap in the column of the page. ");
  for (int i = 0; i < kPages; ++i) {
    auto page = std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), 0,
                                          QStringLiteral("page%1").arg(i));
    auto area = std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(),
                                              QString());
    area->Dyn().Assign(u"Width", qint64(980));
    area->Dyn().Assign(u"Height", qint64(400));
    for (int t = 0; t < kTexts; ++t) {
      auto store = std::make_unique<claDynamicVariables>(p.get());
      store->Assign(u"Text", Runs(QStringLiteral("Page %1, text %2. ").arg(i).arg(t) + words + words, t == 0 ? 28 : 15));
      auto text = claPageItem::New<claItemText>(p.get(), std::move(store), p->GetId());
      text->Dyn().Assign(u"Left", qint64(20));
      text->Dyn().Assign(u"Top", qint64(20 + 60 * t));
      text->Dyn().Assign(u"Width", qint64(460));
      text->Dyn().Assign(u"Height", qint64(30));
      area->Space[0]->Item.push_back(std::move(text));
    }
    if (page->Area.empty()) page->Area.emplace_back();
    page->Area.push_back(std::move(area));
    p->Page.push_back(std::move(page));
  }
  return p;
}

QByteArray Saved(claProject& project) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, buffer, false);
  return buffer.data();
}

std::unique_ptr<claProject> Read(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult r = claProjectFile::Read(buffer, false, QStringLiteral("bench.svp"));
  if (!r.project) std::abort();
  return std::move(r.project);
}

double BestMs(const std::function<void()>& work) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    QElapsedTimer t;
    t.start();
    work();
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  Host().SetDataFolder(BenchDataFolder());
  Multilingual::LoadLanguageFile(BenchDataFolder().filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  std::unique_ptr<claProject> made = Make();
  const QByteArray tooSmall = Saved(*made);
  claFitFrames::Opened(*made);
  const QByteArray fitted = Saved(*made);
  made.reset();
  int grown = 0;
  const double read = BestMs([&] { Read(tooSmall); });
  const double readFit = BestMs([&] {
    std::unique_ptr<claProject> p = Read(tooSmall);
    grown = claFitFrames::Opened(*p);
  });
  const double readFitted = BestMs([&] {
    std::unique_ptr<claProject> p = Read(fitted);
    if (claFitFrames::Opened(*p) != 0) std::abort();
  });
  std::printf("open of %d pages x %d texts (%lld KB): read %.1f ms\n", kPages, kTexts,
              static_cast<long long>(tooSmall.size() / 1024), read);
  std::printf("  read and fit, frames too small (%d grew): %.1f ms (x%.2f)\n", grown, readFit, readFit / read);
  std::printf("  read and fit, frames fitted already:      %.1f ms (x%.2f)\n", readFitted, readFitted / read);
  return 0;
}
