// The dialogs at the end of a publish and the hosting password dialog: their texts and pictures,
// which addresses their links open, and the new-password rule.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claLabelLink.h"
#include "claPictureCanvas.h"
#include "claTestUserInterface.h"
#include "winHostingChangePassword.h"
#include "winHostingDone.h"
#include "winPublishDone.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {

// A key pressed while `w` has the keyboard.
void KeyClick(QWidget* w, int key) {
  // sendEvent handles the event before it returns, so the expectation after a KeyClick already
  // sees the result. A posted event would wait for an event loop, and the tests that only call
  // show() don't run one.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // The release is sent even when the press has just closed the dialog, so `w` has to survive
  // being closed. The dialogs here live on the test's stack.
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Looks the key up in whichever language table is loaded at the time of the call, so the
// expectations don't repeat the wording of the strings.
QString Tr(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Runs each test with the English table, an empty message record and a link opener that notes
// addresses in `opened` instead of starting a browser.
class HostingDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded again for every test because one of them puts its own small table in place, which
    // would otherwise be what the next tests compare with.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    // The opener keeps `this`, so it may not outlive the fixture. FullyEncoded gives the address
    // as it would go out, with QUrl's lower-case host.
    claLabelLink::SetUrlOpener([this](const QUrl& url) {
      opened << url.toString(QUrl::FullyEncoded);
      return true;
    });
  }
  // googletest builds a new fixture for each test; an opener left in place would write to the
  // `opened` of a destroyed one.
  void TearDown() override { claLabelLink::SetUrlOpener({}); }

  static void Click(claLabelLink* link) { link->Push(); }

  // Runs `user` on the password dialog once its modal run has started.
  static void WhenShown(std::function<void(winHostingChangePassword&)> user) {
    // The timer fires only once an event loop runs, which happens inside Run(). So WhenShown is
    // called before Run(), and `user` has to end the dialog or Run() doesn't return.
    QTimer::singleShot(0, [user] {
      auto* dialog = qobject_cast<winHostingChangePassword*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      user(*dialog);
    });
  }

  // Addresses in the order they were opened; empty at the start of each test.
  QStringList opened;
};

// Whether the canvas showing `picture` paints its picture: some pixels are not the background.
bool PaintsPicture(QWidget& dialog, const QString& picture) {
  for (claPictureCanvas* canvas : dialog.findChildren<claPictureCanvas*>()) {
    // The first canvas with this picture name decides the result; with none the answer is false.
    if (canvas->Picture() != picture) continue;
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency, whatever alpha is found later was painted by the canvas.
    // The empty render flags below leave out the window background, which would otherwise count as
    // picture.
    image.fill(Qt::transparent);
    canvas->render(&image, {}, {}, QWidget::RenderFlags());
    // Counts nearly opaque pixels only. A canvas of 100 x 80 needs more than 2000 of them, and
    // some paint at its centre pixel (50, 40).
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 200;
    // Stretched over the whole canvas: the picture's parts reach all four quarters.
    return painted > image.width() * image.height() / 4 && qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0;
  }
  return false;
}

}  // namespace

TEST_F(HostingDialogs, PublishResultShowsItsFixedTextsPicturesAndLinks) {
  winPublishDone dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), Tr("PublishFinishTitle"));
  EXPECT_EQ(dialog.pusOK()->text(), Tr("ButtonClose")) << "never the OK caption";
  EXPECT_EQ(dialog.size(), QSize(591, 369));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  // The language keys are also the labels' object names, so renaming either one breaks the lookup.
  for (const char* key : {"PublishFinishMessage", "PublishFinishShowcase", "PublishFinishCloudMessage", "PublishFinishSuccess"}) {
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(key));
    ASSERT_NE(label, nullptr) << key;
    // Tested apart from the comparison below, which would also hold if the label and the table
    // were both empty.
    EXPECT_FALSE(label->text().isEmpty()) << key;
    EXPECT_EQ(label->text(), Tr(key));
  }
  EXPECT_TRUE(PaintsPicture(dialog, QStringLiteral("picLogo")));
  EXPECT_TRUE(PaintsPicture(dialog, QStringLiteral("picCloud")));
  // The links open their addresses; the dialog stays open.
  Click(dialog.staDomain2());
  Click(dialog.staDomain3());
  // The recorded side has been through QUrl, so the addresses in the table must already be written
  // in their encoded form, with a lower-case host, for this to match.
  EXPECT_EQ(opened, (QStringList{Tr("PublishFinishShowcaseLink"), Tr("TrevaluxCloudInfoLink")}));
  EXPECT_TRUE(dialog.isVisible());
  // Return presses Close, which ends the dialog; Escape ends it as the close box does.
  KeyClick(&dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  // The same object is shown a second time, so closing may hide the dialog but not delete it.
  dialog.show();
  KeyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(HostingDialogs, ALinkWithoutAWebAddressIsNotShownNorOpened) {
  // A table whose address keys are missing or hold no web address.
  QTemporaryDir temp;
  const QString table = temp.filePath(QStringLiteral("strings.txt"));
  QFile file(table);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Three different cases: the showcase link has a caption but no address, the cloud link has an
  // address that is a script, and the account link again has only its caption.
  file.write("PublishFinishShowcaseLinkText: Open the showcase\nPublishFinishCloudLinkText: More\n"
             "TrevaluxCloudInfoLink: javascript:alert(1)\nTrevaluxCloudAccountUrlText: Account\n");
  // Closing flushes the buffered text to disk; the loader opens the file by its path and could
  // otherwise find it empty.
  file.close();
  Multilingual::LoadLanguageFile(table);
  winPublishDone done;
  done.show();
  EXPECT_FALSE(done.staDomain2()->isVisible()) << "no address: its caption would be opened";
  EXPECT_FALSE(done.staDomain3()->isVisible()) << "not a web address";
  winHostingDone hosting;
  hosting.SetAddress(QStringLiteral("https://www.shop.example"));
  hosting.show();
  EXPECT_FALSE(hosting.staDomain1()->isVisible());
  // The site link takes its address from SetAddress and not from the table, so it stays visible.
  EXPECT_TRUE(hosting.staDomain()->isVisible());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HostingDialogs, HostingResultOpensExactlyTheSiteAddressItShows) {
  winHostingDone dialog;
  // The capital S and the closing slash tell the shown form from the opened one: the label drops
  // the slash and keeps the capital, while the opened address has neither.
  dialog.SetAddress(QStringLiteral("https://www.Shop.example/"));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trevalux Cloud"));
  EXPECT_EQ(dialog.pusOK()->text(), Tr("ButtonClose"));
  EXPECT_EQ(dialog.size(), QSize(591, 362));
  EXPECT_EQ(dialog.staDomain()->text(), QStringLiteral("https://www.Shop.example"));
  EXPECT_TRUE(PaintsPicture(dialog, QStringLiteral("picCloud")));
  Click(dialog.staDomain());
  Click(dialog.staDomain1());
  Click(dialog.staDomain2());
  // Host names know no letter case: the address goes out in its plain form.
  EXPECT_EQ(opened, (QStringList{"https://www.shop.example", Tr("TrevaluxCloudAccountUrl"), Tr("PublishFinishShowcaseLink")}));
  // Close, Return, Escape and the close box end it.
  KeyClick(&dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  KeyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(HostingDialogs, OnlyAHostNameBecomesASiteAddress) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"www.shop.example", "https://www.shop.example"},
      {"https://www.shop.example", "https://www.shop.example"},
      {"HTTPS://shop.example/", "https://shop.example"},
      {" my-site.example ", "https://my-site.example"},
      {"bücher.example", "https://bücher.example"},
      {"", ""},
      {"localhost", ""},                              // one label: no public host
      {"http://shop.example", ""},                    // another scheme
      {"javascript:alert(1)", ""},
      {"shop.example/path", ""},                      // a path
      {"shop.example:8080", ""},                      // a port
      {"user@shop.example", ""},                      // a user part
      {"x.example\"><img src=y>", ""},                // markup
      {"-bad.example", ""},
      {"shop..example", ""},
      {"shop.example\nevil.example", ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(winHostingDone::SiteAddress(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
  // 64 letters make the shortest label that must be refused for its length.
  EXPECT_EQ(winHostingDone::SiteAddress(QString(64, u'a') + QStringLiteral(".example")), QString()) << "label over 63";
}

TEST_F(HostingDialogs, NewPasswordMustBeTypedTwiceExactlyAndHave7To20Characters) {
  // Problem returns the key of a message, not its text, and an empty string when the password is
  // accepted.
  const QString notEqual = QStringLiteral("TrevaluxCloudInitialPasswordNotEqual");
  const QString length = QStringLiteral("TrevaluxCloudInitialPasswordExplanation");
  // Both limits are tried from both sides: 6 and 21 characters are refused, 7 and 20 accepted. The
  // emoji row fails if the length is taken from QString::size(), which would give 8.
  const struct {
    QString first, second, problem;
  } rows[] = {
      {"abcdefg", "abcdefg", ""},                      // 7 letters, no digits: accepted
      {"abcdef", "abcdef", length},                    // 6
      {"a1b2c3d4e5f6g7h8i9j0", "a1b2c3d4e5f6g7h8i9j0", ""},  // 20
      {"a1b2c3d4e5f6g7h8i9j0x", "a1b2c3d4e5f6g7h8i9j0x", length},  // 21
      {"Secret77", "secret77", notEqual},              // letter case counts
      {"abc", "abd", notEqual},                        // equality is tested first
      {"äöüßéèê", "äöüßéèê", ""},                      // 7 characters, 14 bytes
      {"😀😀😀😀", "😀😀😀😀", length},                // 4 characters, 8 UTF-16 units
      {"", "", length},
  };
  for (const auto& r : rows)
    EXPECT_EQ(winHostingChangePassword::Problem(r.first, r.second), r.problem) << r.first.toStdString();
}

TEST_F(HostingDialogs, PasswordDialogEnablesConfirmOnlyWithBothFieldsAndKeepsOpenOnAProblem) {
  winHostingChangePassword dialog;
  // This body runs inside Run() further down, not here.
  WhenShown([](winHostingChangePassword& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Trevalux Cloud"));
    EXPECT_EQ(d.pusOK()->text(), Tr("ButtonChangePassword"));
    EXPECT_EQ(d.pusCancel()->text(), Tr("ButtonCancel"));
    EXPECT_EQ(d.txtPassword1()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.txtPassword2()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d.pusOK()->isEnabled());
    KeyClick(&d, Qt::Key_Return);  // does nothing while disabled
    EXPECT_TRUE(d.isVisible());
    d.txtPassword1()->setText(QStringLiteral("Secret77"));
    EXPECT_FALSE(d.pusOK()->isEnabled());
    // Two unequal entries still enable the button, since only emptiness is watched while typing;
    // they are compared on confirming.
    d.txtPassword2()->setText(QStringLiteral("secret77"));
    EXPECT_TRUE(d.pusOK()->isEnabled());
    d.pusOK()->click();
    EXPECT_TRUE(d.isVisible()) << "a case slip keeps the dialog open";
    // value(0) gives an empty string when no message was recorded, so the test fails here instead
    // of stopping on a bad index.
    EXPECT_TRUE(TestUserInterface().Messages().value(0).endsWith(Tr("TrevaluxCloudInitialPasswordNotEqual")));
    EXPECT_EQ(d.txtPassword2()->text(), QStringLiteral("secret77")) << "the entries stay as typed";
    d.txtPassword2()->clear();
    EXPECT_FALSE(d.pusOK()->isEnabled());
    d.txtPassword2()->setText(QStringLiteral("Secret77"));
    KeyClick(&d, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.Run(), QStringLiteral("Secret77"));
  // The one message is from the case slip; neither the Return on the disabled button nor the final
  // confirmation adds another.
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(dialog.txtPassword1()->text().isEmpty()) << "the fields forget the password once it was read";
  EXPECT_TRUE(dialog.txtPassword2()->text().isEmpty());
}

TEST_F(HostingDialogs, CancelEscapeAndTheCloseBoxAllGiveNoPassword) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    winHostingChangePassword dialog;
    WhenShown([way](winHostingChangePassword& d) {
      // A valid, matching pair, so an empty result can only come from the way the dialog was left.
      d.txtPassword1()->setText(QStringLiteral("abcdefgh"));
      d.txtPassword2()->setText(QStringLiteral("abcdefgh"));
      if (way == 0) d.pusCancel()->click();
      if (way == 1) KeyClick(&d, Qt::Key_Escape);
      if (way == 2) d.close();
    });
    // A null and an empty QString compare equal, so either one passes as no password.
    EXPECT_EQ(dialog.Run(), QString());
    EXPECT_TRUE(dialog.txtPassword1()->text().isEmpty());
  }
}
