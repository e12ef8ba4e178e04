#include "Multilingual.h"
#include "claPreferences.h"
#include "claRememberedSizes.h"
#include "claScreenPlacement.h"
#include "claWaitFor.h"
#include "winPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class PreferencesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", mDir.path().toUtf8());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mPrefs = std::make_unique<claPreferences>(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
    mPrefs->Environment.ShiftHeld = [this] { return mShift; };
    winPreferences::DocumentAutosaveTimers = [this] { return QList<QTimer*>{&mTimer1, nullptr, &mTimer2}; };
  }
  void TearDown() override {
    winPreferences::DocumentAutosaveTimers = nullptr;
    qputenv("XDG_CONFIG_HOME", mOldConfig);
  }

  // An open window over the test's record; closed (and deleted) with the test.
  winPreferences* Open() {
    mWindow = std::make_unique<winPreferences>(mPrefs.get());
    mWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    mWindow->show();
    return mWindow.get();
  }

  QTemporaryDir mDir;
  QByteArray mOldConfig;
  std::unique_ptr<claPreferences> mPrefs;
  std::unique_ptr<winPreferences> mWindow;
  bool mShift = false;
  QTimer mTimer1, mTimer2;
};
}  // namespace

TEST_F(PreferencesWindow, OpensWithoutShiftInTheNormalLayoutAndFillsEveryControl) {
  mPrefs->SearchForUpdates = false;
  mPrefs->AlignmentGuidesSnapIn = false;
  mPrefs->AlignmentGuidePrecision = 8;
  mPrefs->SoundEffects = false;
  mPrefs->FtpPort = 2121;
  mPrefs->DebugMode = true;
  mPrefs->ApplicationStartCount = 17;
  mPrefs->UseOldTextEditor = false;
  mPrefs->AutosaveSeconds = 120;
  winPreferences* w = Open();

  EXPECT_EQ(w->size(), QSize(623, 336));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Preferences"));
  EXPECT_FALSE(w->groAdvanced()->isVisibleTo(w));
  EXPECT_FALSE(w->cheDebugMode()->isVisibleTo(w));
  EXPECT_FALSE(w->cheSearchForUpdates()->isChecked());
  EXPECT_TRUE(w->cheShowAlignmentGuidesOfTemplates()->isChecked());
  EXPECT_FALSE(w->cheSnapAlignmentGuidesIn()->isChecked());
  EXPECT_EQ(w->staSnapAlignmentGuidesIn()->text(),
            Multilingual::GetString(QStringLiteral("PreferencesSnapAlignmentGuidesInExplanationFalse")));
  EXPECT_EQ(w->sliAlignmentGuidesMagnetic()->value(), 8);
  EXPECT_FALSE(w->cheSound()->isChecked());
  EXPECT_TRUE(w->chePropertiesClose()->isChecked());
  EXPECT_EQ(w->txtFtpPort()->text(), QStringLiteral("2121"));
  // The hidden group is filled too.
  EXPECT_TRUE(w->cheDebugMode()->isChecked());
  EXPECT_EQ(w->staApplicationStartCounter()->text(), QStringLiteral("17"));
  EXPECT_FALSE(w->cheUseOldTextEditor()->isChecked());
  EXPECT_TRUE(w->cheAutosave()->isChecked());
  EXPECT_TRUE(w->txtAutosave()->isEnabled());
  EXPECT_EQ(w->txtAutosave()->text(), QStringLiteral("120"));
  // Opening brought the document timers in line with the record.
  EXPECT_TRUE(mTimer1.isActive());
  EXPECT_EQ(mTimer2.interval(), 120000);
  EXPECT_FALSE(mTimer2.isSingleShot());
  // No visible field starts with the keyboard focus.
  EXPECT_EQ(w->focusWidget(), w);
}

TEST_F(PreferencesWindow, ShiftShowsTheAdvancedGroupOnce) {
  mShift = true;
  winPreferences* w = Open();
  EXPECT_EQ(w->size(), QSize(623, 545));
  EXPECT_TRUE(w->groAdvanced()->isVisibleTo(w));
  EXPECT_TRUE(w->cheAutosave()->isVisibleTo(w));
  EXPECT_EQ(w->groAdvanced()->geometry().bottom() + 1, 525);
  // Shown again while open: nothing is reloaded and the layout stays.
  mShift = false;
  mPrefs->FtpPort = 4000;
  w->hide();
  w->show();
  EXPECT_EQ(w->size(), QSize(623, 545));
  EXPECT_EQ(w->txtFtpPort()->text(), QStringLiteral("21"));
}

TEST_F(PreferencesWindow, CheckBoxesWriteTheirFieldsAtOnce) {
  winPreferences* w = Open();
  const struct {
    QCheckBox* box;
    bool claPreferences::*field;
  } rows[] = {{w->cheSearchForUpdates(), &claPreferences::SearchForUpdates},
              {w->cheShowAlignmentGuidesOfTemplates(), &claPreferences::AlignmentGuidesTemplate},
              {w->cheSnapAlignmentGuidesIn(), &claPreferences::AlignmentGuidesSnapIn},
              {w->cheSound(), &claPreferences::SoundEffects},
              {w->chePropertiesClose(), &claPreferences::PropertiesClose},
              {w->cheDebugMode(), &claPreferences::DebugMode},
              {w->cheUseOldTextEditor(), &claPreferences::UseOldTextEditor},
              {w->cheAutosave(), &claPreferences::Autosave}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box->objectName().toStdString());
    const bool before = (*mPrefs).*row.field;
    row.box->click();
    EXPECT_EQ((*mPrefs).*row.field, !before);
    row.box->click();
    EXPECT_EQ((*mPrefs).*row.field, before);
  }
  w->cheSnapAlignmentGuidesIn()->setChecked(false);
  EXPECT_EQ(w->staSnapAlignmentGuidesIn()->text(),
            Multilingual::GetString(QStringLiteral("PreferencesSnapAlignmentGuidesInExplanationFalse")));
}

TEST_F(PreferencesWindow, SliderEndsAndOutOfRangePrecision) {
  mPrefs->AlignmentGuidePrecision = 15;
  winPreferences* w = Open();
  EXPECT_EQ(w->sliAlignmentGuidesMagnetic()->value(), 10);
  EXPECT_EQ(mPrefs->AlignmentGuidePrecision, 10);
  w->sliAlignmentGuidesMagnetic()->setValue(2);
  EXPECT_EQ(mPrefs->AlignmentGuidePrecision, 2);
  w->sliAlignmentGuidesMagnetic()->triggerAction(QSlider::SliderToMaximum);
  EXPECT_EQ(mPrefs->AlignmentGuidePrecision, 10);
}

TEST_F(PreferencesWindow, NumberFieldsTakeOnlyNumbersInRange) {
  winPreferences* w = Open();
  QLineEdit* port = w->txtFtpPort();
  const struct {
    const char* text;
    qint64 stored;
  } ports[] = {{"2121", 2121}, {"abc", 2121}, {"", 2121}, {"21.9", 21}, {"0", 21}, {"70000", 21},
               {"-7", 21}, {" 990 ", 990}, {"99999999999999999999999", 990}, {"80x", 990}};
  for (const auto& row : ports) {
    port->setText(QString::fromLatin1(row.text));
    EXPECT_EQ(mPrefs->FtpPort, row.stored) << row.text;
  }
  // Leaving the field with text that was not taken shows the port in force.
  port->setText(QStringLiteral("abc"));
  Q_EMIT port->editingFinished();
  EXPECT_EQ(port->text(), QStringLiteral("990"));

  // Typing 90 into the emptied autosave field: 9 is too short a period, 90 is taken.
  QLineEdit* autosave = w->txtAutosave();
  autosave->clear();
  autosave->insert(QStringLiteral("9"));
  EXPECT_EQ(mPrefs->AutosaveSeconds, 60);
  autosave->insert(QStringLiteral("0"));
  EXPECT_EQ(mPrefs->AutosaveSeconds, 90);
  EXPECT_EQ(mTimer1.interval(), 90000);
  autosave->setText(QStringLiteral("0"));
  EXPECT_EQ(mPrefs->AutosaveSeconds, 90);
  EXPECT_EQ(mTimer1.interval(), 90000);
}

// The transfers a publish keeps going at once: 1 to FTP's bound are taken (SFTP's count at most
// its own bound), the rest leave the value in force, and what the field took is in the saved
// preferences. Its caption fits its row in English and in German.
TEST_F(PreferencesWindow, FtpConnectionsFieldReachesTheSavedPreferences) {
  mPrefs->FtpTransfers = claPreferences::kFtpTransfersMax + 10;  // out of range in a file: shown as the nearest
  winPreferences* w = Open();
  QLineEdit* field = w->txtFtpConnections();
  EXPECT_EQ(field->text(), QString::number(claPreferences::kFtpTransfersMax));
  EXPECT_EQ(field->geometry().top(), 233);
  EXPECT_LE(field->geometry().bottom(), w->txtFtpPort()->geometry().top());
  const struct {
    const char* text;
    qint64 stored;
  } rows[] = {{"1", 1}, {"abc", 1}, {"", 1}, {"0", 1}, {"65", 1}, {"-2", 1}, {" 8 ", 8}, {"2.9", 2}, {"33", 33},
              {"64", 64}, {"99999999999999999999999", 64}, {"3", 3}};
  for (const auto& row : rows) {
    field->setText(QString::fromLatin1(row.text));
    EXPECT_EQ(mPrefs->FtpTransfers, row.stored) << row.text;
    EXPECT_EQ(mPrefs->FtpConnections, std::min(row.stored, claPreferences::kFtpConnectionsMax)) << row.text;
  }
  field->setText(QStringLiteral("x"));
  Q_EMIT field->editingFinished();
  EXPECT_EQ(field->text(), QStringLiteral("3"));

  ASSERT_TRUE(mPrefs->Save());
  claPreferences saved(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  saved.Load();
  EXPECT_EQ(saved.FtpConnections, 3);

  for (const char* language : {"01 en", "02 de"}) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QLatin1String(language) +
                                   QStringLiteral("/strings.txt"));
    const QString caption = Multilingual::GetString(QStringLiteral("PreferencesFtpConnections"));
    EXPECT_FALSE(caption.isEmpty()) << language;
    EXPECT_LE(QFontMetrics(w->Label15()->font()).horizontalAdvance(caption), w->Label15()->width()) << language;
    EXPECT_LT(w->Label15()->geometry().right(), field->geometry().left()) << language;
  }
}

TEST_F(PreferencesWindow, AutosaveSwitchDrivesFieldAndDocumentTimers) {
  winPreferences* w = Open();
  ASSERT_TRUE(mTimer1.isActive());
  w->cheAutosave()->click();
  EXPECT_FALSE(mPrefs->Autosave);
  EXPECT_FALSE(w->txtAutosave()->isEnabled());
  EXPECT_FALSE(mTimer1.isActive());
  EXPECT_FALSE(mTimer2.isActive());
  w->cheAutosave()->click();
  EXPECT_TRUE(w->txtAutosave()->isEnabled());
  EXPECT_TRUE(mTimer1.isActive());
  EXPECT_EQ(mTimer1.interval(), 60000);
  EXPECT_FALSE(mTimer1.isSingleShot());

  // A timer that already matches is not restarted.
  mTimer1.setTimerType(Qt::PreciseTimer);
  mTimer1.start();
  // Once the clock has visibly moved on, a restart would put the time left back up.
  ASSERT_TRUE(WaitFor([&] { return mTimer1.remainingTime() < 60000 - 50; }, kEventTurn, "the timer to run down a little"));
  const int left = mTimer1.remainingTime();
  winPreferences::SetAutosave(*mPrefs);
  EXPECT_LE(mTimer1.remainingTime(), left);
}

TEST_F(PreferencesWindow, OneSharedWindowUntilItCloses) {
  // The shared window edits the application's record; keep the test's folder for it.
  winPreferences* first = winPreferences::Shared();
  EXPECT_EQ(winPreferences::Shared(), first);
  QPointer<winPreferences> guard(first);
  first->show();
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  winPreferences* second = winPreferences::Shared();
  EXPECT_FALSE(second == nullptr);
  delete second;
}

TEST_F(PreferencesWindow, PageRepairButtonRunsTheRepairWhenThereIsOne) {
  int runs = 0;
  winPreferences::CleanPagesCommand = [&] { ++runs; };
  winPreferences* w = Open();
  EXPECT_EQ(w->PushButton1()->text(), QStringLiteral("Clean"));
  w->PushButton1()->click();
  EXPECT_EQ(runs, 1);
  winPreferences::CleanPagesCommand = nullptr;
  winPreferences other(mPrefs.get());
  EXPECT_FALSE(other.PushButton1()->isEnabled());
}

TEST_F(PreferencesWindow, ListedInTheWindowMenuWhileOpenAndClosedByItsFileCloseItem) {
  QPointer<winPreferences> w = new winPreferences(mPrefs.get());
  EXPECT_FALSE(claWindowMenuWindow::OpenWindows().contains(w.data()));
  w->show();
  EXPECT_TRUE(claWindowMenuWindow::OpenWindows().contains(w.data()));
  ASSERT_NE(w->MenuItem(), nullptr);
  auto* fileClose = w->findChild<QAction*>(QStringLiteral("FileClose"));
  ASSERT_NE(fileClose, nullptr);
  EXPECT_EQ(fileClose->shortcut(), QKeySequence(QKeySequence::Close));
  fileClose->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(claWindowMenuWindow::OpenWindows().isEmpty());
}

// The remembered size is the document windows'; the preferences window must neither take it nor
// overwrite it.
TEST_F(PreferencesWindow, KeepsItsOwnSizeAndLeavesTheRememberedOneAlone) {
  claRememberedSizes sizes;
  sizes.SetWindowMenuWindowSize(QSize(700, 500));
  claRememberedSizes::SetCurrent(&sizes);
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    mShift = shift;
    winPreferences w(mPrefs.get());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The frame as the opening sees it, before the window system reports the real one.
    const QSize frame = claScreenPlacement::FrameExtra(&w);
    w.show();
    EXPECT_EQ(w.size(), QSize(623, shift ? 545 : 336));
    EXPECT_EQ(w.centralWidget()->geometry(), QRect(QPoint(0, 0), w.size()));
    // Centred with the size it opened at, the advanced layout included.
    EXPECT_EQ(w.pos(), claScreenPlacement::CentredPosition(w.size(), frame, claScreenPlacement::AvailableArea()));
  }
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(700, 500));
  claRememberedSizes::SetCurrent(nullptr);
}

// The FTP settings a --publish reads reach the settings file as they are typed, while the window
// is open; opening the window writes nothing and leaves the SFTP count alone, where its own fill
// of the field once made the SFTP count the FTP count.
TEST_F(PreferencesWindow, OpeningWritesNothingAndATypedFtpSettingIsInTheFileAtOnce) {
  mPrefs->Load();
  mPrefs->FtpConnections = 5;
  mPrefs->FtpTransfers = 20;
  ASSERT_TRUE(mPrefs->Save());
  QFile file(mPrefs->File);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  winPreferences* w = Open();
  EXPECT_EQ(mPrefs->FtpConnections, 5);
  EXPECT_EQ(mPrefs->FtpTransfers, 20);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before) << "the window's opening wrote the file";
  file.close();

  const auto inTheFile = [&] {
    auto read = std::make_unique<claPreferences>(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
    read->Load();
    return read;
  };
  w->txtFtpPort()->setText(QStringLiteral("2121"));
  EXPECT_EQ(inTheFile()->FtpPort, 2121);
  w->txtFtpConnections()->setText(QStringLiteral("3"));
  EXPECT_EQ(inTheFile()->FtpTransfers, 3);
  EXPECT_EQ(inTheFile()->FtpConnections, 3);
  w->cheDebugMode()->click();
  EXPECT_EQ(inTheFile()->DebugMode, mPrefs->DebugMode);
  EXPECT_TRUE(mPrefs->DebugMode);
}
