/*
 * Reads the captcha's settings from the owner's store and turns them into a drawn preview,
 * property rows and page markup. When the captcha is switched off, drawing, height and export
 * answer nothing or 0, and only the row that switches it on is offered. Export goes two ways: a
 * preview build shows a still picture and needs no keys, while a site build demands both keys,
 * copies the support folder and adds the scripts to the page head. The service addresses are
 * shared by the whole process and guarded by one mutex.
 */
#include "claCaptcha.h"
#include "claLabelLines.h"
#include "claPropertyTable.h"
#include "claBuiltInPicture.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QMutex>

namespace {

QMutex gAddressMutex;
QString gApiScriptAddress = QStringLiteral("https://www.google.com/recaptcha/api.js");
QString gVerifyAddress = QStringLiteral("https://www.google.com/recaptcha/api/siteverify");
QString gKeysPageAddress = QStringLiteral("https://www.google.com/recaptcha/admin");

// A half pixel size as the page writes it: whole, or with one half.
QString Half(int pixels) {
  // Put together from whole numbers, so no rounding or number format comes in: 300 gives "150" and
  // 301 gives "150.5".
  return pixels % 2 == 0 ? QString::number(pixels / 2) : QString::number(pixels / 2) + QStringLiteral(".5");
}

}  // namespace

claCaptcha::claCaptcha(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // The variant is empty because Declare depends on neither the prefix nor any other input, unlike
  // a part whose keys carry its prefix.
  AddPartDefaults(u"UseCaptcha", "captcha", QString(), [](claPropertyTable& t) { Declare(t); });
}

void claCaptcha::Declare(claPropertyTable& t) {
  t.Add(kUseCaptcha, false);
  t.Add(kReCaptchaStyle, qint64(0));
  // The default caption is a translated text, looked up at the moment Declare runs.
  t.Add(kCaptchaCaption, Multilingual::GetString(QStringLiteral("CaptchaPropertyCaptchaDefault")));
  // Both keys start empty, which IsValidKey refuses, so a site build asks for them until they are
  // filled in.
  t.AddDesign(kReCaptchaPublicKey, QString(), true);
  t.AddDesign(kReCaptchaPrivateKey, QString(), true);
}

QString claCaptcha::ApiScriptAddress() {
  // The copy to be returned is made while the lock is still held, so a setter on another thread
  // cannot change the string during the copying. The other address getters and setters follow the
  // same pattern with the same mutex.
  QMutexLocker lock(&gAddressMutex);
  return gApiScriptAddress;
}
void claCaptcha::SetApiScriptAddress(const QString& address) {
  QMutexLocker lock(&gAddressMutex);
  gApiScriptAddress = address;
}
QString claCaptcha::VerifyAddress() {
  QMutexLocker lock(&gAddressMutex);
  return gVerifyAddress;
}
void claCaptcha::SetVerifyAddress(const QString& address) {
  QMutexLocker lock(&gAddressMutex);
  gVerifyAddress = address;
}
QString claCaptcha::KeysPageAddress() {
  QMutexLocker lock(&gAddressMutex);
  return gKeysPageAddress;
}
void claCaptcha::SetKeysPageAddress(const QString& address) {
  QMutexLocker lock(&gAddressMutex);
  gKeysPageAddress = address;
}

QImage claCaptcha::picCaptchaLight() { return claBuiltInPicture(u"picCaptchaLight.png"); }
QImage claCaptcha::picCaptchaDark() { return claBuiltInPicture(u"picCaptchaDark.png"); }

// Blanks around the key are forgiven, blanks inside are not: " ab-1 " passes, "a b" fails. The
// ranges are spelled out because QChar's own letter test would let in letters beyond ASCII. The
// trimming happens on a copy, so callers must trim the value they go on to use. The length is not
// checked.
bool claCaptcha::IsValidKey(const QString& key) {
  const QString k = key.trimmed();
  if (k.isEmpty()) return false;
  for (const QChar c : k)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
      return false;
  return true;
}

QString claCaptcha::PublicKey() const {
  // A malformed key is answered like a missing one, with an empty string, so callers have a single
  // case to test.
  const QString k = Dyn()->Lookup(kReCaptchaPublicKey, QString()).ToString().trimmed();
  return IsValidKey(k) ? k : QString();
}

QString claCaptcha::PrivateKey() const {
  const QString k = Dyn()->Lookup(kReCaptchaPrivateKey, QString()).ToString().trimmed();
  return IsValidKey(k) ? k : QString();
}

QString claCaptcha::GetStyle() const {
  // Any value but 0 counts as dark; DrawPreview and Export draw the line at the same place.
  return Dyn()->GetInt(kReCaptchaStyle) != 0 ? QStringLiteral("dark") : QStringLiteral("light");
}

void claCaptcha::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}

void claCaptcha::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  claPropertyRow caption = claPropertyRow::Bound(Kind::Text, d, QStringLiteral("CaptchaPropertyCaptcha"),
                                                 QString::fromUtf16(kCaptchaCaption));
  // This one row works on two keys: the text is the caption, the check box is the switch for the
  // whole captcha.
  caption.checkboxKey = QString::fromUtf16(kUseCaptcha);
  caption.project = Base();
  rows.Append(std::move(caption));
  // While the captcha is off the caption row stands alone, as the place where it can be switched
  // on.
  if (!d->GetBool(kUseCaptcha)) return;
  rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("CaptchaPropertyCaptchaReCaptchaPublicKey"),
                                    QString::fromUtf16(kReCaptchaPublicKey)));
  claPropertyRow secret = claPropertyRow::Bound(Kind::Text, d, QStringLiteral("CaptchaPropertyCaptchaReCaptchaPrivateKey"),
                                                QString::fromUtf16(kReCaptchaPrivateKey));
  secret.textType = claPropertyRow::TypePassword;
  rows.Append(std::move(secret));
  claPropertyRow style = claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("CaptchaPropertyStyle"),
                                               QString::fromUtf16(kReCaptchaStyle));
  style.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("CaptchaPropertyStyleLight")),
                   claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("CaptchaPropertyStyleDark"))};
  rows.Append(std::move(style));
  // An explanation bound to no store and no key. Its link is read when the rows are built, so an
  // address set later shows only after the next build.
  claPropertyRow message = claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("CaptchaPropertyCaptchaExplanation"));
  message.info = true;
  message.link = KeysPageAddress();
  rows.Append(std::move(message));
}

qint64 claCaptcha::GetHeight(qint64 bottomMargin, const claFont& font) const {
  if (!Dyn()->GetBool(kUseCaptcha)) return 0;
  // Added up as fractions and cut to a whole number once at the end: a picture 151 high, size
  // 12.5, line space 4 and margin 10 give 75.5 + 12.5 + 4 + 10 = 102, where cutting each part
  // first would give 101. One caption line is counted; the height of a broken caption comes from
  // DrawPreview.
  return qint64(picCaptchaLight().height() / 2.0 + font.GetAttribute(claFont::kSize).ToDouble() +
                font.GetAttribute(claFont::kLineSpace).ToDouble() + double(bottomMargin));
}

qint64 claCaptcha::GetWidth() const { return picCaptchaLight().width() / 2; }

qint64 claCaptcha::DrawPreview(claGraphics& g, qint64 left, qint64 top, qint64 bottomMargin, const claFont& font,
                               qint64 width, const std::function<double(const QString&)>& measure) {
  const claDynamicVariables& d = *Dyn();
  if (!d.GetBool(kUseCaptcha)) return 0;
  // Must precede the measuring and drawing below, since StringWidth and TextSize depend on the
  // font set in the graphics.
  font.SetGraphics(g);
  const double size = font.GetAttribute(claFont::kSize).ToDouble();
  const qint64 lineSpace = font.GetAttribute(claFont::kLineSpace).ToInt64();
  // The star is added before the caption is broken, so it counts towards the width and can move to
  // the next line.
  const QString caption = claLabelLines::PageBlanks(d.GetString(kCaptchaCaption)) + QStringLiteral(" *");
  QStringList lines{caption};
  if (width > 0)
    lines = claLabelLines::Break(caption, [&](const QString& line) {
      // The small allowance keeps a line that fits exactly from being broken because of a rounding
      // error in the measure.
      return (measure ? measure(line) : g.StringWidth(line)) <= double(width) + 1e-6;
    });
  const qint64 lineHeight = qint64(size) + lineSpace;
  for (qsizetype i = 0; i < lines.size(); ++i) g.DrawString(lines[i], left, top + i * lineHeight + g.TextSize, 0, false);
  // The picture starts below the last caption line: with top 0, size 12, line space 4 and three
  // lines it is 12 + 4 + 2 * 16 = 48.
  const qint64 pictureTop = qint64(top + size) + lineSpace + (lines.size() - 1) * lineHeight;
  const bool light = d.GetInt(kReCaptchaStyle) == 0;
  const QImage picture = light ? picCaptchaLight() : picCaptchaDark();
  g.ForeColor = light ? claColor(0, 0, 0) : claColor(255, 255, 255);
  // Kept and set again after the picture, so the text colour does not depend on what DrawPicture
  // leaves behind.
  const claColor text = g.ForeColor;
  if (!picture.isNull())
    g.DrawPicture(picture, left, pictureTop, picture.width() / 2, picture.height() / 2, 0, 0, picture.width(),
                  picture.height());
  g.ForeColor = text;
  // The widget's own text has a fixed look whatever the label style is. These settings are not
  // undone, so a caller that draws on must set its font again.
  g.TextSize = 14;
  g.TextFont = QStringLiteral("Arial");
  g.Bold = g.Italic = g.Strike = g.Underline = false;
  g.DrawString(Multilingual::GetString(QStringLiteral("CaptchaImNotARobot")), left + 54, pictureTop + 43, 0, false);
  // The height of one caption line plus one line height for each further line. A picture that
  // could not be loaded has height 0 and drops out of the sum.
  return qint64(picture.height() / 2.0 + size + double(lineSpace) + double(bottomMargin)) + (lines.size() - 1) * lineHeight;
}

QString claCaptcha::RequireKey(claHtmlFile& html, claCreateWebsite& build, const char16_t* key, const char* messageKey,
                               const char* captionKey) {
  // A lambda because the value is read again after each question: the answer arrives through the
  // record, not as a result of BuildError.
  const auto current = [&] { return Dyn()->Lookup(key, QString()).ToString().trimmed(); };
  QString value = current();
  // Needed for the message only; without a page or a project the name stays empty.
  const QString pageName =
      html.Page && Base() ? Base()->GetListPageName(html.Page->Dyn().Lookup(u"Id", qint64(0)).ToInt64()) : QString();
  // A key the user confirmed that is still no key is asked for again; the asking ends with a
  // valid key or a cancelled build. The bound only guards against an answer that never changes.
  for (int asked = 0; !IsValidKey(value) && !build.CancelBuild; ++asked) {
    // The count starts at 0, so the question is put at most 20 times before the build is
    // cancelled.
    if (asked == 20) {
      build.CancelBuild = true;
      break;
    }
    build.BuildError(Multilingual::GetString(QString::fromLatin1(messageKey), pageName), Dyn(), QString::fromUtf16(key),
                     Multilingual::GetString(QString::fromLatin1(captionKey)), 0, QString(), QString(), QString(),
                     QString());
    // A round that collects the missing settings for one sheet asks nobody: the value is asked for
    // there, and counting the collections would cancel the build without a word.
    if (build.CollectMissingValues) break;
    value = current();
  }
  // Empty after a cancelled build and also after a collecting round; the caller can tell the two
  // apart only by CancelBuild.
  return IsValidKey(value) ? value : QString();
}

QString claCaptcha::Export(claHtmlFile& html, claCreateWebsite& build, qint64 bottomMargin, const QString& labelClass,
                           bool showErrors) {
  const claDynamicVariables& d = *Dyn();
  if (!d.GetBool(kUseCaptcha)) return {};
  const bool light = d.GetInt(kReCaptchaStyle) == 0;
  const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
  const QString caption = claCreateWebsite::GetHtmlString(d.GetString(kCaptchaCaption));
  // Left open here: each of the two ways below writes the caption and closes the label itself.
  const QString label = QStringLiteral("<label class=\"") + claCreateWebsite::GetHtmlAttributeString(labelClass) +
                        QStringLiteral("\">");
  // Either the file or its page can demand absolute paths; one of them is enough.
  const bool absolute =
      html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());

  if (build.Preview) {
    const QImage picture = light ? picCaptchaLight() : picCaptchaDark();
    // The stored file goes to the site as it is: decoding and encoding it again would only cost time.
    const QByteArray png = claBuiltInPictureFile(light ? u"picCaptchaLight.png" : u"picCaptchaDark.png");
    if (picture.isNull() || png.isEmpty()) throw claIOException(QStringLiteral("The captcha picture is missing."));
    // The theme is part of the name, so light and dark captchas of one site get separate files,
    // such as lightCaptchaPreview.png.
    const QString file = build.GetMediaFolder() + u'/' + theme + QStringLiteral("CaptchaPreview.png");
    // Every captcha of the run shows the same picture: compared with the folder's once a run.
    build.WrittenFiles.Once(file, [&] {
      // The owner's modification date goes along with the picture, turned from seconds into
      // milliseconds. Without a date in the record an invalid QDateTime is passed.
      const claValue date = d.Lookup(u"ModificationDate", claValue());
      claSiteFileSync::WriteWhenChanged(
          file, png, date.IsDate() ? QDateTime::fromMSecsSinceEpoch(qint64(date.ToDate().seconds * 1000.0)) : QDateTime());
      return true;
    });
    // Stays outside the once-a-run step because the path depends on the page being written, even
    // though the picture is shared.
    const QString address = build.GetPathToFile(html.File->OutputFile(), file, absolute, true);
    // The outer line height of 0 removes the gap a browser leaves under an inline picture; the
    // inner box sets its own 14px again. Half gives the shown size, as the picture is stored at
    // twice that.
    return label + caption + QStringLiteral(" *</label>\n") +
           QStringLiteral("<div style=\"position:relative;line-height:0;\" class=\"captchaPreview\">\n") +
           QStringLiteral("<img src=\"") + claCreateWebsite::GetHtmlAddressString(address) + QStringLiteral("\" width=\"") +
           Half(picture.width()) + QStringLiteral("\" height=\"") + Half(picture.height()) +
           QStringLiteral("\" style=\"margin-bottom:") + QString::number(bottomMargin) +
           QStringLiteral("px;\" alt=\"\"><div style=\"position:absolute;left:53px;top:31px;font-family:Arial;"
                          "font-size:14px;font-weight:normal;line-height:14px;color:") +
           (light ? QStringLiteral("#000000") : QStringLiteral("#ffffff")) + QStringLiteral("\">") +
           claCreateWebsite::GetHtmlString(Multilingual::GetString(QStringLiteral("CaptchaImNotARobot"))) +
           QStringLiteral("</div></div>");
  }

  const QString publicKey = RequireKey(html, build, kReCaptchaPublicKey, "CaptchaMissingReCaptchaPublicKeyError",
                                       "CaptchaPropertyCaptchaReCaptchaPublicKey");
  // Only the presence of a valid private key matters here, so the answer is dropped and stays out
  // of the markup. If the first question cancelled the build, this call asks nothing.
  RequireKey(html, build, kReCaptchaPrivateKey, "CaptchaMissingReCaptchaPrivateKeyError",
             "CaptchaPropertyCaptchaReCaptchaPrivateKey");
  // A cancelled build stops here: no page may go out with a widget that has no key.
  if (build.CancelBuild) return {};

  const QString folder = build.GetSupportFolder() + QStringLiteral("/reCaptcha");
  // Brought up to date once a run.
  build.WrittenFiles.Once(folder, [&] {
    for (const QString& told : claSiteFileSync::CopyFolderWhenChanged(Host().DataFolder().filePath(QStringLiteral("reCaptcha")), folder))
      build.ReportWarning(told);
    return true;
  });
  // Worked out for each page, while the folder it points into is copied once.
  const QString script = build.GetPathToFile(html.File->OutputFile(), folder + QStringLiteral("/script.js"), absolute, true);
  // Both script tags form one text, so they stay together and the service's script comes before
  // the one from the support folder.
  html.WriteHeaderLineOnce(QStringLiteral("<script src=\"") + claCreateWebsite::GetHtmlAddressString(ApiScriptAddress()) +
                           QStringLiteral("\"></script>\n<script src=\"") +
                           claCreateWebsite::GetHtmlAddressString(script) + QStringLiteral("\"></script>"));
  // The script's error for the field, when it has one; a page shown before any post has none.
  const QString error =
      showErrors ? QStringLiteral("<?php if (isset($error['recaptchaField'])) echo $error['recaptchaField']; ?>") : QString();
  // The error goes inside the label, ahead of the caption. It is PHP that runs on the server, so
  // it shows only when the finished page is served through PHP.
  return label + error + caption + QStringLiteral(" *</label>\n") + QStringLiteral("<div style=\"margin-bottom:") +
         QString::number(bottomMargin) + QStringLiteral("px;\">\n") +
         QStringLiteral("<div class=\"g-recaptcha\" data-sitekey=\"") +
         claCreateWebsite::GetHtmlAttributeString(publicKey) + QStringLiteral("\" data-theme=\"") + theme +
         QStringLiteral("\"></div></div>");
}
