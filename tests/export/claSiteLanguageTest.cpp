// A site speaks the language its owner chose for it, not the language of the program that builds
// it: a scheduled build under LANG=C and the window's export under a German desktop must write the
// same site. The program's own language only speaks to the user (warnings, questions, the log).
#include "claFolderSnapshot.h"
#include "claServerFileNames.h"
#include "claShopFixture.h"
#include "ScopedEnv.h"

#include "Multilingual.h"
#include "claFormElement.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claItemWalk.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kMultilingual = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual");

void SpeakToTheUserIn(const char* folder) { Multilingual::Initialize(QDir(kMultilingual), QString::fromLatin1(folder)); }

// Every time of the seconds `from` to `to` the files spell becomes one mark (two builds run a
// few seconds apart).
void MaskClock(QMap<QString, QByteArray>& files, qint64 from, qint64 to) {
  const auto mask = [&files](const QDateTime& at, const QString& format) {
    for (const QDateTime& t : {at, at.toLocalTime()})
      for (QByteArray& bytes : files) bytes.replace(t.toString(format).toUtf8(), "<the run's clock>");
  };
  // Whole times first: a day masked before them would leave their hours behind.
  for (qint64 s = from; s <= to; ++s)
    for (const QString& format : {QStringLiteral("yyyyMMddHHmmss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")})
      mask(QDateTime::fromSecsSinceEpoch(s, Qt::UTC), format);
  for (const qint64 s : {from, to}) mask(QDateTime::fromSecsSinceEpoch(s, Qt::UTC), QStringLiteral("yyyy-MM-dd"));
}

// A shop, a form with a choice, and every item kind, made by a user working in `userFolder`'s
// language for a site in `siteLanguage`.
struct Site : claShopFixture {
  Site(const char* userFolder, const char* siteLanguage) {
    SpeakToTheUserIn(userFolder);
    project = std::make_unique<claProject>();
    project->Dyn().Assign(u"SolvantoVersion", Host().ShortVersion());
    project->Dyn().Assign(u"ModificationDate", claDate{1700000000.0});
    project->Dyn().Assign(u"WebsiteId", qint64(728310));
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
    project->Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
    project->Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(siteLanguage));
    Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    claPage* start = AddPage(QStringLiteral("index"));
    AddCart(start);
    AddProduct(start, QStringLiteral("A-1"), QStringLiteral("Mug"), 9.5);
    auto* form = Add<claItemForm>("Form", start, 20, 200, 400, 200);
    form->Dyn().Assign(u"Type", qint64(0));
    form->Dyn().Assign(u"HasPrivacyOptIn", false);
    form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr))->Record().Assign(u"Name", QStringLiteral("name"));
    form->Append(claFormElement::Create(QStringLiteral("Select"), nullptr, nullptr))->Record().Assign(u"Name", QStringLiteral("pick"));
    // Every kind on the page of the shop, whose products need its cart.
    claPage* every = start;
    AreaOf(every).Dyn().Assign(u"Height", qint64(500 + 110 * (claItemFactory::Types().size() + 1)));
    qint64 top = 500;
    for (const QString& type : claItemFactory::Types()) {
      if (type == u"Cart") continue;  // one cart a site
      claPageItem* item = Add<claPageItem>(type.toLatin1().constData(), every, 10, top, 200, 100);
      if (auto* other = dynamic_cast<claItemForm*>(item)) {
        other->Dyn().Assign(u"Type", qint64(0));
        other->Dyn().Assign(u"HasPrivacyOptIn", false);
        other->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
      }
      top += 110;
    }
    for (int i = 0; i < 40; ++i) host.values << QStringLiteral("owner@example.com");
    StampAsMadeAt(1700000000.0);
  }

  // The site as a program speaking `userFolder`'s language builds it.
  QMap<QString, QByteArray> BuiltUnder(const char* userFolder) {
    SpeakToTheUserIn(userFolder);
    outFolder = temp.path() + QStringLiteral("/out-") + QString::fromLatin1(userFolder).right(2);
    const QTemporaryDir cache;  // a memo of content dates of the build's own
    const ScopedEnv env("XDG_CACHE_HOME", cache.path());
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    const claSiteBuild::Result result =
        claSiteBuild(*project, {.folder = Out(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Site")}, &progress).Run();
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << host.reports.join(u'\n').toStdString() << host.programErrors.join(u'\n').toStdString();
    QMap<QString, QByteArray> files = FolderSnapshot(Out());
    CheckAndMaskDigests(files, QString(claServerFileNames::kManifest));
    MaskClock(files, began, ended);
    return files;
  }
};

struct Row {
  const char* name;
  const char* userFolder;  // where the site was made
  const char* siteLanguage;
  const char* itsCartTitle;
  const char* otherCartTitle;
};

void ExpectTheSameSiteUnderEitherLanguage(const Row& row) {
  Site site(row.userFolder, row.siteLanguage);
  const QMap<QString, QByteArray> english = site.BuiltUnder("01 en");
  const QMap<QString, QByteArray> german = site.BuiltUnder("02 de");
  ASSERT_TRUE(english.contains(QStringLiteral("index.html")));
  EXPECT_EQ(german.keys(), english.keys());
  for (auto it = english.cbegin(); it != english.cend(); ++it) {
    const QByteArray other = german.value(it.key());
    if (other == it.value()) continue;
    // Name the first place where the two differ.
    qsizetype at = 0;
    while (at < other.size() && at < it.value().size() && other[at] == it.value()[at]) ++at;
    ADD_FAILURE() << it.key().toStdString() << " differs at byte " << at << ":\n  English program: "
                  << it.value().mid(std::max<qsizetype>(0, at - 60), 160).toStdString()
                  << "\n  German program:  " << other.mid(std::max<qsizetype>(0, at - 60), 160).toStdString();
  }
  QByteArray all;
  for (const QByteArray& bytes : german) all += bytes;
  EXPECT_TRUE(all.contains(row.itsCartTitle)) << row.itsCartTitle;
  // The pages' own texts (the shop's script keeps an English word only for a text no page gives it).
  for (auto it = german.cbegin(); it != german.cend(); ++it)
    if (!it.key().endsWith(u".html")) continue;
    else if (const qsizetype at = it.value().indexOf(row.otherCartTitle); at >= 0)
      ADD_FAILURE() << it.key().toStdString() << " holds " << row.otherCartTitle << ": "
                    << it.value().mid(std::max<qsizetype>(0, at - 80), 200).toStdString();
}

}  // namespace

TEST(SiteLanguage, EveryTextTheBuildWritesIsTheSitesWhateverLanguageBuildsIt) {
  for (const Row& row : {Row{"an English site made in English", "01 en", "en", "Shopping cart", "Warenkorb"},
                         Row{"a German site made in German", "02 de", "de", "Warenkorb", "Shopping cart"}}) {
    SCOPED_TRACE(row.name);
    ExpectTheSameSiteUnderEitherLanguage(row);
  }
  SpeakToTheUserIn("01 en");
}
