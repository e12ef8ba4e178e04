// Both looks of the canvas buttons, in each state a user sees, against pictures kept in
// tests/ui/golden/buttons: a lost state, a moved icon or marker, a wrong colour or size fails.
#include "GoldenPicture.h"
#include "claControlPictures.h"
#include "claControlTestSupport.h"
#include "claMiniButton.h"
#include "claWindowButton.h"

#include <QFontDatabase>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Captions drawn in the test font, so that the pictures do not depend on the machine's fonts.
QFont TestFont() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/SolvantoTestSans.ttf"));
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
  }();
  return QFont(family);
}

QImage Picture(const char* name) { return claControlPictures::Resource(QString::fromLatin1(name)); }

// Within 3 levels per channel: the raster engine's scaling paths differ a little between CPUs.
void ExpectGolden(const QString& name, const QImage& rendered) {
  const QString path = QStringLiteral(SOLVANTO_TESTS_DIR "/ui/golden/buttons/") + name + QStringLiteral(".png");
  const QImage actual = rendered.convertToFormat(QImage::Format_ARGB32);
  const QImage golden = GoldenPicture(path, actual);
  if (golden.isNull()) return;
  ASSERT_EQ(golden.size(), actual.size()) << name.toStdString();
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
      if (std::abs(qRed(a) - qRed(g)) > 3 || std::abs(qGreen(a) - qGreen(g)) > 3 ||
          std::abs(qBlue(a) - qBlue(g)) > 3 || std::abs(qAlpha(a) - qAlpha(g)) > 3)
        ++differing;
    }
  EXPECT_EQ(differing, 0) << name.toStdString() << ": pixels differ from the golden";
}

}  // namespace

TEST(ButtonLooks, MiniButtonStatesMatchTheirPictures) {
  const QFont font = TestFont();
  ASSERT_FALSE(font.family().isEmpty()) << "the test font did not load";
  struct Case {
    const char* name;
    qint64 type;
    const char* icon;  // none: no icon
    const char* caption;
    bool bold, italic, underline;
    bool value, held, enabled;
  };
  const Case cases[] = {
      {"mini-push-icon", claMiniButton::PushButton, "picMiniButtonIconBack.png", "", false, false, false, false, false, true},
      {"mini-push-icon-held", claMiniButton::PushButton, "picMiniButtonIconBack.png", "", false, false, false, false, true, true},
      {"mini-push-icon-disabled", claMiniButton::PushButton, "picIconDelete.png", "", false, false, false, false, false, false},
      {"mini-toggle-bold-on", claMiniButton::ToggleButton, nullptr, "B", true, false, false, true, false, true},
      {"mini-toggle-italic-off", claMiniButton::ToggleButton, nullptr, "I", false, true, false, false, false, true},
      {"mini-toggle-underline-disabled", claMiniButton::ToggleButton, nullptr, "U", false, false, true, true, false, false},
      {"mini-menu", claMiniButton::MenuButton, nullptr, "", false, false, false, false, false, true},
      {"mini-menu-disabled", claMiniButton::MenuButton, nullptr, "", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    claMiniButton button;
    EXPECT_EQ(button.size(), QSize(22, 22)) << c.name;
    button.setFont(font);
    button.Type = c.type;
    button.EnsureOpen();
    if (c.icon) button.Icon = Picture(c.icon);
    button.Caption = QString::fromLatin1(c.caption);
    button.Bold = c.bold;
    button.Italic = c.italic;
    button.Underline = c.underline;
    button.Value = c.value;
    if (c.held) Press(&button, {5, 5});
    button.setEnabled(c.enabled);
    ExpectGolden(QString::fromLatin1(c.name), Render(&button));
  }
}

TEST(ButtonLooks, WindowButtonStatesMatchTheirPictures) {
  struct Case {
    const char* name;
    const char* icon;
    std::function<void(claWindowButton&)> state;
  };
  const Case cases[] = {
      {"window-idle", "picIconAdd.png", [](claWindowButton&) {}},
      {"window-held", "picIconAdd.png", [](claWindowButton& b) { Press(&b, {10, 10}); }},
      {"window-held-dragged-out", "picIconCopy.png",
       [](claWindowButton& b) {
         Press(&b, {10, 10});
         Drag(&b, {40, 10});
       }},
      {"window-disabled", "picIconDelete.png", [](claWindowButton& b) { b.setEnabled(false); }},
      {"window-held-disabled", "picIconDelete.png",
       [](claWindowButton& b) {
         Press(&b, {10, 10});
         b.setEnabled(false);
       }},
      {"window-no-icon", nullptr, [](claWindowButton&) {}},
  };
  for (const Case& c : cases) {
    claWindowButton button;
    EXPECT_EQ(button.size(), QSize(31, 23)) << c.name;
    button.EnsureOpen();
    if (c.icon) button.Icon = Picture(c.icon);
    c.state(button);
    ExpectGolden(QString::fromLatin1(c.name), Render(&button));
  }
}
