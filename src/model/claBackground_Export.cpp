// The background's CSS and its video layer in an exported page.
#include "claBackground.h"

#include "ColorLibrary.h"
#include "claHost.h"
#include "claCreateWebsite.h"
#include "claCssBlock.h"
#include "claCssUrl.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QFileInfo>
#include <cmath>

namespace {
// Ends each declaration or tag with a newline, the one-per-line form of both the stylesheet text
// and the layer's markup.
void Append(QString& text, QStringView line) {
  text.append(line);
  text.append(u'\n');
}
void Append(QString& text, const QString& line) { Append(text, QStringView(line)); }
}  // namespace

QString claBackground::Export(claHtmlFile& html, claCreateWebsite& website, bool preload, QString* video) {
  QString css;
  css.reserve(256);
  AppendExport(css, html, website, preload, video);
  return css;
}

// Export and this overload both end in the claCssBlock overload below, so a change to the
// declarations or the video layer belongs there.
void claBackground::AppendExport(QString& css, claHtmlFile& html, claCreateWebsite& website, bool preload,
                                 QString* video) {
  claCssBlock block(css);
  AppendExport(block, html, website, preload, video);
}

// The declarations of a background with a colour or a picture (a picture that is no file of the
// media library writes as none).
void claBackground::AppendColorAndPicture(QString& css, claHtmlFile& html, claCreateWebsite& website, bool preload,
                                          bool hasColor, bool hasPicture) {
  const claDynamicVariables& d = *Dyn();
  claMedia* media = Base() ? &Base()->Media() : nullptr;
  qint64 id = 0;
  QImage picture;
  QString file;
  // A key without an entry would only give the damaged-file icon, which is no picture of the site.
  if (hasPicture && media) {
    id = d.GetInt(KeyOf(u"BackgroundImage"));
    if (id > 0 && media->HasEntry(id)) picture = media->GetPicture(id, 0, 0);
    // From here on file alone decides whether there is a picture. It stays empty when the key has
    // no entry, the picture does not load or the export yields no name.
    if (!picture.isNull()) file = media->ExportMedia(website.GetMediaFolder(), id, &website);
  }
  // Reached when a picture is set but gives no file; the result matches the short form that
  // AppendExport writes for a background with neither setting.
  if (!hasColor && file.isEmpty()) {
    css.append(u"background-color:transparent;\nbackground-image:none;\n");
  } else {
    // Without a colour, transparent is still written out, so that a colour from a weaker rule does
    // not show on the element.
    if (hasColor)
      Append(css, QStringLiteral("background-color:") +
                      ColorLibrary::GetCodeOfColor(d.GetColor(KeyOf(u"BackgroundColor")), mCanDisableBackgroundColor) +
                      u';');
    else
      Append(css, u"background-color:transparent;");
  }
  if (file.isEmpty()) {
    if (hasColor) Append(css, u"background-image:none;");
  } else {
    if (preload) html.PreloadImage(file);
    // Relative to the site stylesheet, which holds the declaration, whatever the page says.
    Append(css, QStringLiteral("background-image:url(") +
                    claCssUrl(website.GetPathToFile(website.StyleFile->OutputFile(), file, false, true)) + u");");
    const qint64 repeat = d.GetInt(KeyOf(u"BackgroundImageRepeat"));
    // The unprefixed property comes last, so a browser that knows both forms uses the standard
    // one.
    if (repeat == 4) {
      for (const char16_t* line : {u"background-repeat:no-repeat;", u"-webkit-background-size:cover;",
                                   u"-moz-background-size:cover;", u"-o-background-size:cover;",
                                   u"background-size:cover;"})
        Append(css, line);
    } else {
      Append(css, QStringLiteral("background-repeat:") + GetRepeat() + u';');
      // The stored picture has twice the pixels of its place on a high-resolution site.
      if (Base()->IsRetina() && media->GetType(id) != u"svg") {
        const QString size = QString::number(std::llround(picture.width() * 0.5)) + QStringLiteral("px ") +
                             QString::number(std::llround(picture.height() * 0.5)) + QStringLiteral("px;");
        for (const char16_t* name : {u"-webkit-background-size:", u"-moz-background-size:", u"-o-background-size:",
                                     u"background-size:"})
          Append(css, QString::fromUtf16(name) + size);
      }
    }
    // The same condition as in Update, so that canvas and exported page agree: a page background
    // in mode 4 is fixed even if the attachment setting is off.
    const bool fixed = (IsPageBackground && repeat == 4) || d.GetBool(KeyOf(u"BackgroundImageAttachmentFixed"));
    if (fixed) Append(css, u"background-attachment:fixed;");
    Append(css, QStringLiteral("background-position:") + PositionHorizontal() + u' ' + PositionVertical() + u';');
  }
}

void claBackground::AppendExport(claCssBlock& css, claHtmlFile& html, claCreateWebsite& website, bool preload,
                                 QString* video) {
  const claDynamicVariables& d = *Dyn();
  claMedia* media = Base() ? &Base()->Media() : nullptr;

  const bool hasColor = SettingOf(u"HasBackgroundColor").ToBoolean();
  // Without a project there is no media library, and the picture setting counts as off.
  const bool hasPicture = SettingOf(u"HasBackgroundImage").ToBoolean() && media;
  if (!hasColor && !hasPicture) {
    // Most items of a site have neither: their two lines in one piece.
    css.Put(u"background-color:transparent;\nbackground-image:none;\n");
  } else {
    QString text;
    AppendColorAndPicture(text, html, website, preload, hasColor, hasPicture);
    css.Put(text);
  }

  // The local string takes the markup when the caller passes none, so the code below needs no null
  // test. Clearing comes before the early return, so a string reused for several backgrounds never
  // keeps the layer of an earlier one.
  QString unshown;
  QString& layer = video ? *video : unshown;
  layer.clear();
  // The owner's fixed option overrides a stored video setting. The colour and picture declarations
  // are already written at this point, so returning here drops just the video part.
  if (!mAllowVideoBackground || !media || !SettingOf(u"BackgroundHasVideo").ToBoolean() ||
      d.GetInt(KeyOf(u"BackgroundVideoId")) <= 0)
    return;

  // Addresses in the layer start from the page that holds the markup, unlike the picture's
  // address, which starts from the stylesheet. Absolute paths apply if either the html file or its
  // page asks for them; html.Page may be null.
  const QString page = html.File->OutputFile();
  bool abs = html.UseAbsolutePaths;
  if (html.Page) abs = abs || html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean();
  const auto address = [&](const QString& target) {
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(page, target, abs, true));
  };

  const QString script = website.RequireSupportResource(QStringLiteral("multimedia.js"));
  // Each video background on a page needs the same script line, hence the call that writes a
  // header line once.
  html.WriteHeaderLineOnce(QStringLiteral("<script type=\"text/javascript\" src=\"") + address(script) +
                           u"\"></script>");

  // An owner whose store has no Id registers its classes under 0. AddStyle returns the class name
  // that the markup must use.
  const qint64 ownerId = d.Lookup(u"Id", qint64(0)).ToInt64();
  // For the page the layer is fixed, so it stays in the window while the content scrolls; for
  // other owners it fills the nearest positioned ancestor. The hidden overflow cuts off the parts
  // of the video that reach past the container.
  const QString container = website.Style->AddStyle(
      ownerId, QStringLiteral("videoBackgroundContainer"),
      QStringLiteral("%1\nleft:0;\ntop:0;\nwidth:100%;\nheight:100%;\nmargin:0;\npadding:0;\noverflow:hidden;\n")
          .arg(IsPageBackground ? QStringLiteral("position:fixed;") : QStringLiteral("position:absolute;")));
  Append(layer, QStringLiteral("<div class=\"") + container + u"\">");

  QString poster;
  if (d.GetBool(KeyOf(u"BackgroundVideoHasPoster"))) {
    const QString posterFile = media->ExportMedia(website.GetMediaFolder(), d.GetInt(KeyOf(u"BackgroundVideoPosterId")), &website);
    // An empty poster address would name the page itself; without a file there is no poster.
    if (!posterFile.isEmpty()) poster = QStringLiteral(" poster=\"") + address(posterFile) + u'"';
  }
  // A second class name, not an attribute: the leading space separates it from videoClass inside
  // the same quotes.
  const QString sound = d.GetBool(KeyOf(u"BackgroundVideoHasAudio")) ? QStringLiteral(" videoNotMuted") : QString();
  // Centres the video and lets it cover the container. The offsets put its top left corner at the
  // container's middle, and the transform pulls it back by half its own size: a 1280 x 720 video
  // in a 1000 x 500 container starts at 500 - 640 = -140 and 250 - 360 = -110. The minimum sizes
  // enlarge a video that would be smaller than the container.
  const QString videoClass = website.Style->AddStyle(
      ownerId, QStringLiteral("videoBackground"),
      QStringLiteral("position:absolute;\ntop: 50%;\nleft: 50%;\nmin-width: 100%;\nmin-height: 100%;\nwidth: auto;\n"
                     "height: auto;\n-ms-transform: translateX(-50%) translateY(-50%);\n"
                     "-moz-transform: translateX(-50%) translateY(-50%);\n"
                     "-webkit-transform: translateX(-50%) translateY(-50%);\n"
                     "transform: translateX(-50%) translateY(-50%);\n"));
  // Muted in every case: browsers start only muted videos by themselves; the script gives a video
  // that is to be heard its sound at the visitor's first gesture.
  Append(layer, QStringLiteral("<video preload=\"metadata\" class=\"") + videoClass + sound +
                        u"\" autoplay loop muted playsinline" + poster + u'>');
  // The order matters, since a browser takes the first source it can play; the main video
  // therefore comes before the further ones.
  for (const char16_t* key : {u"BackgroundVideoId", u"BackgroundVideo2", u"BackgroundVideo3", u"BackgroundVideo4",
                              u"BackgroundVideo5"}) {
    const QString source = media->ExportMedia(website.GetMediaFolder(), d.GetInt(KeyOf(key)), &website);
    // A slot that yields no file is left out, so gaps between the slots do no harm: with just the
    // first and third filled, two source lines are written.
    if (source.isEmpty()) continue;
    // The type is derived from the exported file's name, and the true argument has an ogg file
    // described as video, not as sound.
    Append(layer, QStringLiteral("<source src=\"") + address(source) + u"\" type=\"" +
                          GetMimeType(QFileInfo(source).fileName(), true) + u"\">");
  }
  Append(layer, u"</video>");
  Append(layer, u"</div>");
}
