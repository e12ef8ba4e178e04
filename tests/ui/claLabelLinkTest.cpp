/*
 * Checks which addresses a claLabelLink opens and when, and that a claPushButtonLink reports only
 * confirmed edits. The fixture swaps the label's static URL opener for one that writes addresses
 * into a list, so no browser starts and tests can read what would have opened. Pushes and
 * synthetic mouse events go in; the list and the text colour come out. Because the opener is
 * shared by the whole class, TearDown has to reset it after each test.
 */
#include "claLabelLink.h"
#include "claLinkDialogService.h"
#include "claPushButtonLink.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class LabelLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The opener captures this fixture, so it must not outlive it. Returning true reports the
    // address as opened.
    claLabelLink::SetUrlOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    label.setText(QStringLiteral("https://www.example.com/"));
    // The release cases below depend on this 200 x 20 size.
    label.resize(200, 20);
    label.show();
  }
  void TearDown() override { claLabelLink::SetUrlOpener({}); }

  void Mouse(QEvent::Type type, QPointF at) {
    // A release names the left button as its cause but lists no button as still held, as Qt does
    // for real input; presses and moves list it as held.
    QMouseEvent event(type, at, label.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &event);
  }
  // The alpha byte is masked off so that the value compares with the label's colour constants.
  QRgb Colour() const { return label.palette().color(QPalette::WindowText).rgb() & 0xFFFFFF; }

  claLabelLink label;
  QStringList opened;
};

TEST(LabelLinkAddress, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* text;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://www.example.com/page?a=1", "https://www.example.com/page?a=1"},
      {"http://example.com", "http://example.com"},
      {"  HTTPS://example.com/  ", "https://example.com/"},
      {"mailto:info@example.com", "mailto:info@example.com"},
      {"www.example.com", "http://www.example.com"},
      {"javascript:alert(1)", nullptr},
      {"JavaScript:alert(document.cookie)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"ftp://example.com/", nullptr},
      {"data:text/html,<script>alert(1)</script>", nullptr},
      {"smb://host/share", nullptr},
      {"http://", nullptr},
      {"mailto:", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QUrl url = claLabelLink::OpenableAddress(QString::fromLatin1(c.text));
    if (c.opened)
      EXPECT_EQ(url.toString(), QString::fromLatin1(c.opened));
    else
      EXPECT_FALSE(url.isValid());
  }
}

// An empty Url falls back to the label's text; once Url is set, it takes precedence.
TEST_F(LabelLink, ClickOpensUrlOrElseTheText) {
  label.Push();
  label.Url = QStringLiteral("https://other.example.org/");
  label.Push();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("https://www.example.com/"), QStringLiteral("https://other.example.org/")}));
}

TEST_F(LabelLink, RefusedAddressesOpenNothing) {
  for (const char* text : {"javascript:alert(1)", "file:///home/user/.ssh/id_rsa"}) {
    label.Url = QString::fromLatin1(text);
    label.Push();
  }
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LabelLink, ActionAnsweringTrueSuppressesTheOpening) {
  int asked = 0;
  bool handled = true;
  // The handler reads the flag by reference, so one handler serves both answers. It is asked on
  // both pushes, but only the push answered with false opens the address.
  label.SetActionHandler([&] {
    ++asked;
    return handled;
  });
  label.Push();
  EXPECT_TRUE(opened.isEmpty());
  handled = false;
  label.Push();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(opened.size(), 1);
}

// On this label inside means 0 < x < 200 and 0 < y < 20, so the first row and column count as
// outside. The colour returns to normal after the release in either case.
TEST_F(LabelLink, ReleaseOpensOnlyStrictlyInside) {
  struct Case {
    const char* name;
    QPointF release;
    bool opens;
  };
  const Case cases[] = {
      {"inside", {5, 5}, true},
      {"first column", {0, 5}, false},
      {"at the width", {200, 5}, false},
      {"first row", {5, 0}, false},
      {"at the height", {5, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so addresses opened by the case before must go first.
    opened.clear();
    Mouse(QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(Colour(), claLabelLink::kColorPressed);
    Mouse(QEvent::MouseButtonRelease, c.release);
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    EXPECT_EQ(Colour(), claLabelLink::kColorNormal);
  }
}

// While the button is held the colour follows the pointer, so coming back in restores the pressed
// look. What decides about opening is where the release happens.
TEST_F(LabelLink, DraggingOutsideAndReleasingThereOpensNothing) {
  Mouse(QEvent::MouseButtonPress, {5, 5});
  Mouse(QEvent::MouseMove, {250, 5});
  EXPECT_EQ(Colour(), claLabelLink::kColorNormal);
  Mouse(QEvent::MouseMove, {6, 6});
  EXPECT_EQ(Colour(), claLabelLink::kColorPressed);
  Mouse(QEvent::MouseMove, {250, 5});
  Mouse(QEvent::MouseButtonRelease, {250, 5});
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(Colour(), claLabelLink::kColorNormal);
}

TEST_F(LabelLink, OpenComesBeforeThePointingHand) {
  claLabelLink other(QStringLiteral("x"));
  // Starts as the pointing hand so that the check fails if Open is never raised.
  Qt::CursorShape inOpen = Qt::PointingHandCursor;
  // Connected before show(), because showing the label is what raises Open.
  QObject::connect(&other, &claLabelLink::Open, [&] { inOpen = other.cursor().shape(); });
  other.show();
  EXPECT_NE(inOpen, Qt::PointingHandCursor);
  EXPECT_EQ(other.cursor().shape(), Qt::PointingHandCursor);
}

// Stands in for the link dialog: confirm is the user's answer, and the value changes just when
// that answer is yes.
class FakeLink : public claLinkDialogService {
 public:
  bool Edit() override {
    ++edits;
    if (confirm) value = QStringLiteral("edited");
    return confirm;
  }
  bool confirm = false;
  int edits = 0;
  QString value = QStringLiteral("original");
};

TEST(PushButtonLink, ActionOnlyWhenTheLinkDialogWasConfirmed) {
  claPushButtonLink button;
  FakeLink link;
  button.Link = &link;
  int actions = 0;
  QObject::connect(&button, &claPushButtonLink::Action, [&] { ++actions; });

  button.click();
  EXPECT_EQ(link.edits, 1);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(link.value, QStringLiteral("original"));

  link.confirm = true;
  button.click();
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(link.value, QStringLiteral("edited"));

  // Without a link the press goes nowhere, and nothing breaks.
  button.Link = nullptr;
  button.click();
  // Still two edits, from the two clicks made while a link was set.
  EXPECT_EQ(link.edits, 2);
}

}  // namespace
