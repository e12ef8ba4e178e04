// A box the program shows that the test does not expect ends whatever the test waits for at once,
// and the test fails naming the box's title and text; a box the test declares is left to it.
#include "Multilingual.h"
#include "claOnDisplayTest.h"
#include "claWaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Each of the session's kinds of wait, given `pid`'s program standing behind a box; answers
// whether the wait said it was met.
struct WaitKind {
  const char* name;
  bool (*wait)(claXvfbSession& session, QProcess* program);
};

const WaitKind kWaits[] = {
    {"ForAWindow",
     [](claXvfbSession& session, QProcess* program) {
       const qint64 pid = program->processId();
       return bool(session.WaitForWindow(
           [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("newer.svp"), pid); },
           kProgramExit.ms));
     }},
    {"ForTheWindows",
     [](claXvfbSession& session, QProcess*) {
       return session.WaitForWindows([](const std::vector<claX11Window>&) { return false; }, kProgramExit.ms);
     }},
    {"ForAReport",
     [](claXvfbSession&, QProcess* program) {
       return claXvfbSession::WaitForReport(program, "solvanto-layout", [](const QJsonObject&) { return true; },
                                            kProgramExit.ms);
     }},
    {"ForTheFocus",
     [](claXvfbSession& session, QProcess*) {
       // A window that is never mapped: the input waits for it to be.
       claX11Window none;
       none.id = 1;
       return session.Focus(none, kProgramExit.ms);
     }},
    {"ForTheProgramsEnd",
     [](claXvfbSession&, QProcess* program) { return claXvfbSession::WaitForExit(program, kProgramExit.ms) == 0; }},
    {"ForAStillScreen",
     [](claXvfbSession& session, QProcess*) {
       // From the box's show on: the screen before the program drew anything is still too. This
       // first wait may itself meet the box; either names it once.
       (void)WaitFor([&] { return !session.Boxes()->Open().empty(); }, kProgramExit, "the box in the box log");
       return session.WaitForStillScreen({}, kProgramExit.ms);
     }},
    {"ForAFile",
     [](claXvfbSession& session, QProcess*) {
       return bool(WaitFor([&] { return QFile::exists(session.FilePath(QStringLiteral("never"))); }, kProgramExit));
     }},
};

void PrintTo(const WaitKind& kind, std::ostream* out) { *out << kind.name; }

class BoxWardenOnDisplay : public claOnDisplayTest, public ::testing::WithParamInterface<WaitKind> {
 protected:
  // A project of a newer format than this program's, which it refuses in a message at its start.
  QString SaveNewerSite() {
    const QString file = SaveSite(QStringLiteral("newer.svp"));
    QFile bytes(file);
    if (!bytes.open(QIODevice::ReadWrite)) return {};
    QByteArray all = bytes.readAll();
    // The format version follows the header text (a Pascal string); big-endian.
    const int at = 1 + int(quint8(all.at(0)));
    const qint32 newer = claProjectFile::kFormatVersion + 1;
    for (int i = 0; i < 4; ++i) all[at + i] = char((newer >> (8 * (3 - i))) & 0xff);
    bytes.seek(0);
    bytes.write(all);
    return file;
  }

  // The refusal's first line as the program says it.
  static QString Refusal(const QString& file) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    return Multilingual::GetString(QStringLiteral("AppOpenHigerVersionError"), QFileInfo(file).fileName())
        .section(u'\n', 0, 0);
  }
};

}  // namespace

TEST_P(BoxWardenOnDisplay, AnUnexpectedBoxEndsTheWaitNamingTheBox) {
  const QString file = SaveNewerSite();
  ASSERT_FALSE(file.isEmpty());
  QProcess* program = Start({file}, [](QProcessEnvironment& env) {
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
  });
  bool met = true;
  ::testing::TestPartResultArray failures;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    met = GetParam().wait(mSession, program);
  }
  EXPECT_FALSE(met);
  QStringList named;
  for (int i = 0; i < failures.size(); ++i) named << QString::fromUtf8(failures.GetTestPartResult(i).message());
  ASSERT_EQ(named.size(), 1) << "one failure, naming the box: " << named.join(u'\n').toStdString() << "\n"
                             << State(program);
  EXPECT_TRUE(named[0].contains(Refusal(file))) << named[0].toStdString();
  EXPECT_TRUE(named[0].contains(QLatin1String("QMessageBox \"Solvanto\""))) << named[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Waits, BoxWardenOnDisplay, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<WaitKind>& info) { return std::string(info.param.name); });

// A box the test says it expects is its own: the waits go on, and the test answers it.
TEST_F(BoxWardenOnDisplay, ABoxTheTestExpectsIsLeftForItToAnswer) {
  const QString file = SaveNewerSite();
  ASSERT_FALSE(file.isEmpty());
  mSession.ExpectBox(QStringLiteral("newer.svp"));
  QProcess* program = Start({file});
  const qint64 pid = program->processId();
  // The message is up once its program says so.
  ASSERT_WAIT_FOR(!mSession.Boxes()->Open().empty(), kWindowShown, "the program's message");
  const claDisplayBoxWarden::Box box = mSession.Boxes()->Open().front();
  // A wait over the windows that sees the message on three turns, and is asked about it on each.
  int turns = 0;
  std::optional<claX11Window> message;
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.id == box.window) {
            message = w;
            return ++turns == 3;
          }
        return false;
      },
      kWindowShown.ms))
      << mSession.InputFailure().toStdString() << "\n" << State(program);
  ASSERT_TRUE(mSession.PressUntil(*message, QStringLiteral("Return"),
                                  [&](const std::vector<claX11Window>& all) {
                                    for (const claX11Window& w : all)
                                      if (w.id == box.window) return false;
                                    return true;
                                  },
                                  kWindowShown.ms))
      << State(program);
  // Answered, the message leaves the start window.
  EXPECT_TRUE(mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name == QStringLiteral("Solvanto"); },
      kWindowShown.ms))
      << State(program);
}
