// The interface languages against each other and against what the program asks for: a key one table
// lacks shows the other language's text (or nothing at all), a lost placeholder drops what the
// program fills in.
#include "ShownWindowFixture.h"
#include "ScopedEnv.h"
#include "Multilingual.h"
#include "MultilingualChecks.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claMenuBar.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claProjectPropertiesPanel.h"
#include "claProperties.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "winAlternativeFont.h"
#include "winAnimation.h"
#include "winBuildError.h"
#include "winDesignExport.h"
#include "winDesigns.h"
#include "winEditCode.h"
#include "winEditMediaComment.h"
#include "winEditMetaTags.h"
#include "winEditTextArea.h"
#include "winEditValueList.h"
#include "winFind.h"
#include "winHostingChangePassword.h"
#include "winHostingDone.h"
#include "winLink.h"
#include "winPreferences.h"
#include "winPublishDone.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString kMultilingual = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual");
const char* const kLanguages[] = {"01 en", "02 de"};

// A table's entries by folded key, read by the program's own reader.
std::map<QString, std::pair<QString, QString>> Table(const char* folder) {
  Multilingual::LoadLanguageFile(kMultilingual + QLatin1Char('/') + QLatin1String(folder) + "/strings.txt");
  std::map<QString, std::pair<QString, QString>> table;
  for (const auto& [key, value] : MultilingualChecks::Entries())
    table[claDynamicVariables::FoldKey(key)] = {key, value};
  return table;
}

// What the program fills into a text: its placeholders, "%s" markers and line breaks.
QStringList Slots(const QString& value) {
  static const QRegularExpression slot(QStringLiteral(R"(<!%PLACEHOLDER#[1-4]%!>|\\n|%s)"));
  QStringList found;
  for (auto it = slot.globalMatch(value); it.hasNext();) found << it.next().captured();
  found.sort();  // a translation may put the arguments in another order
  return found;
}

class KeyRecorder : public MultilingualChecks::LookupRecorder {
 public:
  void Looked(const QString& key) override {
    QMutexLocker lock(&mMutex);
    mKeys.insert(key);
  }
  QSet<QString> Keys() {
    QMutexLocker lock(&mMutex);
    return mKeys;
  }

 private:
  QMutex mMutex;
  QSet<QString> mKeys;
};

// Every key of `keys` that a shipped table lacks, one line each. Lists numbered "Key1", "Key2", ...
// are read up to the first number a table lacks, so that key is asked for and missing on purpose.
QStringList MissingFromTables(const QSet<QString>& keys) {
  static const QRegularExpression numbered(QStringLiteral(R"(^(.*\D)(\d+)$)"));
  QStringList missing;
  for (const char* folder : kLanguages) {
    const auto table = Table(folder);
    auto has = [&table](const QString& key) { return table.count(claDynamicVariables::FoldKey(key)) > 0; };
    for (const QString& key : keys) {
      if (key.isEmpty() || has(key)) continue;  // the empty key: a row that brings its own caption
      const QRegularExpressionMatch m = numbered.match(key);
      if (m.hasMatch() && has(m.captured(1) + QString::number(m.captured(2).toInt() - 1))) continue;
      missing << QString::fromLatin1(folder) + ": " + key;
    }
  }
  missing.sort();
  return missing;
}

}  // namespace

TEST(LanguageTables, GermanAndEnglishHoldTheSameKeysAndFillTheSameSlots) {
  const auto english = Table("01 en");
  const auto german = Table("02 de");
  ASSERT_GT(english.size(), 1000u) << "the English table was not read";
  QStringList onlyEnglish, onlyGerman, slots, blank;
  for (const auto& [folded, entry] : english) {
    const auto it = german.find(folded);
    if (it == german.end()) {
      onlyEnglish << entry.first;
      continue;
    }
    if (Slots(entry.second) != Slots(it->second.second)) slots << entry.first;
    if (it->second.second.trimmed().isEmpty() && !entry.second.trimmed().isEmpty()) blank << entry.first;
  }
  for (const auto& [folded, entry] : german)
    if (!english.count(folded)) onlyGerman << entry.first;
  EXPECT_TRUE(onlyEnglish.isEmpty()) << "not in the German table: " << onlyEnglish.join(", ").toStdString();
  EXPECT_TRUE(onlyGerman.isEmpty()) << "not in the English table: " << onlyGerman.join(", ").toStdString();
  EXPECT_TRUE(slots.isEmpty()) << "placeholders, %s or line breaks differ: " << slots.join(", ").toStdString();
  EXPECT_TRUE(blank.isEmpty()) << "empty in German only: " << blank.join(", ").toStdString();
}

// Catches keys whose code no test reaches: every key written out in a lookup in the sources.
TEST(LanguageTables, EveryKeyTheSourcesNameInALookupIsInBothTables) {
  // A literal right after GetString( and ended there; one with "+" after it is only a prefix.
  static const QRegularExpression lookup(QStringLiteral(
      R"re(Multilingual::GetString\(\s*(?:(?:QStringLiteral|QString::fromLatin1|Key)\("([A-Za-z0-9_.]+)"\)|u?"([A-Za-z0-9_.]+)")\s*[,)])re"));
  QSet<QString> keys;
  qsizetype files = 0;
  QDirIterator it(QStringLiteral(SOLVANTO_DATA_FOLDER "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++files;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = lookup.globalMatch(text); m.hasNext();) {
      const QRegularExpressionMatch match = m.next();
      keys.insert(match.captured(1) + match.captured(2));
    }
  }
  ASSERT_GT(files, 100) << "the sources were not found";
  ASSERT_GT(keys.size(), 200) << "the lookups were not recognised";
  const QStringList missing = MissingFromTables(keys);
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

namespace {

class LanguageWindow : public ShownWindowTest {
 protected:
  void TearDown() override {
    MultilingualChecks::SetLookupRecorder(nullptr);
    ShownWindowTest::TearDown();
    Multilingual::LoadLanguageFile(kMultilingual + "/01 en/strings.txt");
  }

  // The program's faces in the current language: the document window with its menus, toolbar,
  // palette and project list, the panel of the project, of a page, of each kind of area and of each
  // kind of item, and the dialogs.
  void BuildEverything() {
    window = std::make_unique<winDocument>();
    window->resize(1400, 1000);
    window->show();
    QApplication::processEvents();
    claProject* project = window->Project();
    ASSERT_NE(project, nullptr);

    claMenuBar bar;
    Multilingual::LocalizeMenu(bar, QStringLiteral("Solvanto"));

    auto fill = [](const claPropertySections& sections) {
      claProperties content;
      claPropertySectionsPanel::Fill(content, sections);
    };
    claProperties projectContent;
    claProjectPropertiesPanel::BuildProperties(*project, projectContent);

    auto page = std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project), 900, 0,
                                          QStringLiteral("keys"));
    for (const char* kind : {"", "MultiSpace", "Blog", "Guestbook"}) {
      auto area = std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project),
                                                project->GetId(), QString());
      if (*kind) area->Dyn().Assign(QString::fromLatin1(kind), true);
      claPropertySections sections;
      area->CallBuildProperties(&sections);
      fill(sections);
    }
    for (bool protect : {false, true}) {
      page->Dyn().Assign(u"HasPasswordProtection", protect);
      claPropertySections sections;
      page->CallBuildProperties(&sections);
      fill(sections);
    }

    static const char* const kItemTypes[] = {
        "Shape",     "Text",      "Picture", "Frame",   "Menu", "Media", "Code",   "Counter",
        "Gallery",   "Form",      "Path",    "Product", "Cart", "Group", "Search", "SocialMarketing",
        "Animation", "LinkShape", "Button",  "3d"};
    for (const char* type : kItemTypes) {
      ASSERT_FALSE(claItemFactory::KnownType(QString::fromLatin1(type)).isEmpty()) << type;
      auto item = claItemFactory::Create(QString::fromLatin1(type), project, nullptr);
      ASSERT_NE(item, nullptr) << type;
      for (bool locked : {false, true}) {
        item->Dyn().Assign(u"Locked", locked);
        claPropertySections sections;
        item->CallBuildPropertiesSelected(&sections);
        fill(sections);
      }
    }

    QTemporaryDir designs, config;
    ASSERT_TRUE(designs.isValid() && config.isValid());
    // The settings record makes its folder in the configuration folder: the test's own.
    ScopedEnv configHome("XDG_CONFIG_HOME", config.path());
    claPreferences preferences(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
    const std::function<std::unique_ptr<QWidget>()> dialogs[] = {
        [] { return std::make_unique<winAnimation>(); },
        [] { return std::make_unique<winBuildError>(); },
        [] { return std::make_unique<winDesignExport>(); },
        [&] { return std::make_unique<winDesigns>(designs.path(), false); },
        [] { return std::make_unique<winEditCode>(QStringLiteral("<p>code</p>")); },
        [] { return std::make_unique<winEditMediaComment>(QStringLiteral("A picture")); },
        [] { return std::make_unique<winEditMetaTags>(); },
        [] { return std::make_unique<winEditTextArea>(); },
        [] { return std::make_unique<winEditValueList>(); },
        [] { return std::make_unique<winFind>(); },
        [] { return std::make_unique<winHostingChangePassword>(); },
        [] { return std::make_unique<winHostingDone>(); },
        [] { return std::make_unique<winLink>(); },
        [&] { return std::make_unique<winPreferences>(&preferences); },
        [] { return std::make_unique<winPublishDone>(); },
        [] { return std::make_unique<winAlternativeFont>(QStringLiteral("Nowhere Sans"), true, QStringList()); },
    };
    for (const auto& make : dialogs) {
      std::unique_ptr<QWidget> dialog = make();
      // Shown without a modal loop: its Open event fills the captions, and the test goes on.
      dialog->show();
      QApplication::processEvents();
      dialog->hide();
    }
  }
};

}  // namespace

TEST_F(LanguageWindow, EveryKeyTheProgramAsksForIsInBothTables) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Multilingual::Initialize(QDir(kMultilingual), QString::fromLatin1(language));
    KeyRecorder recorder;
    MultilingualChecks::SetLookupRecorder(&recorder);
    BuildEverything();
    MultilingualChecks::SetLookupRecorder(nullptr);
    window.reset();
    const QSet<QString> keys = recorder.Keys();
    // The window, the panels and the dialogs together ask for several hundred texts.
    ASSERT_GT(keys.size(), 400) << "the program's faces were not built";
    for (const char* key : {"MenuFileSaveAs", "ItemPropertyItem", "PagePropertyPage", "CartPropertyCart",
                            "PreferencesTitle", "EditLinkTitle"})
      EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key << " was not asked for";
    const QStringList missing = MissingFromTables(keys);
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
  }
}
