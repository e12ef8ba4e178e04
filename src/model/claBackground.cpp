/*
 * Keeps the background settings of a page part as prefixed keys in a record it shares with its
 * owner: colour, picture and, where allowed, up to five video sources with a poster. The
 * constructor declares the defaults, and Event_Loaded then adjusts records from old files.
 * Counting and copying media both walk the keys through ForEachMediaKey, so a media key missing
 * from its table would be neither counted nor carried to another project. BuildPropertyRows reads
 * the current switches to decide which rows the property panel gets.
 */
#include "claBackground.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUsedMedia.h"

namespace {
// Type names as the file choosers filter by them.
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
// Unlike the picture list, this one leaves out SVG.
const QString kPosterTypes = QStringLiteral("JPG Image;PNG Image;GIF Image");

// The match is exact and case-sensitive. GetMimeType lowers the extension before asking; the
// position getters do not, so a stored "Left" counts as unknown and gives their default.
bool IsOneOf(const QString& text, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (text == QStringView(w)) return true;
  return false;
}
}  // namespace

claBackground::claBackground(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasColor,
                             claColor color, bool canDisableColor, bool allowVideo)
    : claItemPart(store, prefix, project),
      mCanDisableBackgroundColor(canDisableColor),
      mAllowVideoBackground(allowVideo) {
  // Spells out each value Declare depends on, so that two backgrounds with different defaults
  // never look alike to AddPartDefaults. Prefix "Hover" with a colour switched on, packed value
  // 255 and no video gives "Hover/1/255/0". canDisableColor is left out because it changes only
  // the property rows; a new parameter of Declare must be added here too.
  const auto variant = [&]() -> QString {
    return prefix + u'/' + QString::number(hasColor) + u'/' + QString::number(color.packed) + u'/' +
           QString::number(allowVideo);
  };
  AddPartDefaults(u"HasBackgroundColor", "background", variant, [&](claPropertyTable& t) {
    Declare(t, prefix, hasColor, color, allowVideo);
  });
}

void claBackground::Declare(claPropertyTable& t, const QString& prefix, bool hasColor, claColor color,
                            bool allowVideo) {
  t.Add(prefix, u"HasBackgroundColor", hasColor);
  t.Add(prefix, u"BackgroundColor", color);
  t.Add(prefix, u"Clip", qint64(0));
  t.Add(prefix, u"HasBackgroundImage", false);
  t.Add(prefix, u"BackgroundImage", qint64(0));
  // Mode 1 is "repeat" in GetRepeat; the modes run from 0 to 4, and 4 is the cover mode.
  t.Add(prefix, u"BackgroundImageRepeat", qint64(1));
  t.Add(prefix, u"BackgroundImagePositionHorizontal", QStringLiteral("left"));
  t.Add(prefix, u"BackgroundImagePositionVertical", QStringLiteral("top"));
  t.Add(prefix, u"BackgroundImageAttachmentFixed", false);
  if (allowVideo) {
    // The first source has the unnumbered switch "BackgroundHasVideo" and the key
    // "BackgroundVideoId"; the others are numbered 2 to 5. BuildPropertyRows puts the same names
    // together from the number, so both places must change together. Without video these keys get
    // no defaults.
    t.Add(prefix, u"BackgroundVideoId", qint64(0));
    t.Add(prefix, u"BackgroundVideo2", qint64(0));
    t.Add(prefix, u"BackgroundVideo3", qint64(0));
    t.Add(prefix, u"BackgroundVideo4", qint64(0));
    t.Add(prefix, u"BackgroundVideo5", qint64(0));
    t.Add(prefix, u"BackgroundHasVideo", false);
    t.Add(prefix, u"BackgroundHasVideo2", false);
    t.Add(prefix, u"BackgroundHasVideo3", false);
    t.Add(prefix, u"BackgroundHasVideo4", false);
    t.Add(prefix, u"BackgroundHasVideo5", false);
    t.Add(prefix, u"BackgroundVideoHasAudio", false);
    t.Add(prefix, u"BackgroundVideoHasPoster", false);
    t.Add(prefix, u"BackgroundVideoPosterId", qint64(0));
  }
}

// A file of version 7 with repeat mode 4 gets "center" for both positions, whatever it had stored;
// a version 8 file keeps its own. Without a project there is no file version to go by, so nothing
// is changed.
void claBackground::Event_Loaded() {
  // Cover mode of old files was centred without saying so.
  if (Base() && Base()->FileVersion <= 7 && Dyn()->GetInt(KeyOf(u"BackgroundImageRepeat")) == 4) {
    Dyn()->Assign(KeyOf(u"BackgroundImagePositionHorizontal"), QStringLiteral("center"));
    Dyn()->Assign(KeyOf(u"BackgroundImagePositionVertical"), QStringLiteral("center"));
  }
}

namespace {
// The names of the media keys, in counting order; the video ones only where video is allowed.
constexpr QStringView kMediaNames[] = {u"BackgroundImage",  u"BackgroundVideoId", u"BackgroundVideo2",
                                       u"BackgroundVideo3", u"BackgroundVideo4",  u"BackgroundVideo5",
                                       u"BackgroundVideoPosterId"};
}  // namespace

// For a prefixed background the view passed to visit is valid only during that call, because the
// next name is written into the same string. A visitor that keeps the key must copy it, as
// MediaKeys does.
template <class Visit>
void claBackground::ForEachMediaKey(Visit&& visit) const {
  // Without video only the first name is visited, so the picture key must stay at the head of the
  // table.
  const size_t count = mAllowVideoBackground ? std::size(kMediaNames) : 1;
  // Every page, area and item has a background, and a copy walks each: an unprefixed one (an
  // item's, a page's) names its keys by their literals, which builds no key string.
  if (Prefix().isEmpty()) {
    for (size_t i = 0; i < count; ++i) visit(kMediaNames[i]);
    return;
  }
  QString key = Prefix();
  for (size_t i = 0; i < count; ++i) {
    // Cuts the previous name off again: with prefix "Hover", "HoverBackgroundImage" shrinks to its
    // first 5 characters and then grows to "HoverBackgroundVideoId".
    key.truncate(Prefix().size());
    key += kMediaNames[i];
    visit(QStringView(key));
  }
}

QStringList claBackground::MediaKeys() const {
  QStringList keys;
  ForEachMediaKey([&](QStringView key) { keys << key.toString(); });
  return keys;
}

void claBackground::Event_UseMedia(claUsedMedia* used) {
  // Switched-off media stay counted: switching them on again must find them.
  ForEachMediaKey([&](QStringView key) { used->Count(Dyn()->GetInt(key)); });
}

// Writes only the media keys, under the same prefixed names as in this record; colours, positions
// and switches are not copied here. The check for a source library comes first, so a failure there
// leaves the target untouched.
void claBackground::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  if (!sourceMedia) throw claNilObjectException(QStringLiteral("No media library to copy a background from."));
  // Every media key is carried over, the video sources and the poster too: a copy that kept the
  // source library's keys would show nothing, or another file, in the target project.
  ForEachMediaKey([&](QStringView key) {
    const claValue* stored = Dyn()->Get(key);
    // A key this record does not hold is left alone in the target too, not set to 0.
    if (!stored) return;
    const qint64 id = stored->ToInt64();
    // The copy gets its own key in the target library: a stored 12 becomes whatever DuplicateMedia
    // returns for entry 12. Zero and negative values mean no file and are written as 0.
    target.Assign(key, id > 0 ? sourceMedia->DuplicateMedia(targetMedia, id) : qint64(0));
  });
}

// Gives the CSS word for modes 0 to 3. The cover mode 4 and unknown values have none and give an
// empty string, so a caller has to treat cover separately.
QString claBackground::GetRepeat() const {
  switch (Dyn()->GetInt(KeyOf(u"BackgroundImageRepeat"))) {
    case 0: return QStringLiteral("no-repeat");
    case 1: return QStringLiteral("repeat");
    case 2: return QStringLiteral("repeat-x");
    case 3: return QStringLiteral("repeat-y");
    default: return QString();
  }
}

QString claBackground::GetMimeType(const QString& fileName, bool oggAsVideo) {
  // Takes what follows the last dot, in lower case: "intro.final.MP4" gives "mp4". An extension
  // not listed below ends in an empty string.
  const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
  if (IsOneOf(ext, {u"mp4", u"m4v"})) return QStringLiteral("video/mp4");
  if (ext == u"webm") return QStringLiteral("video/webm");
  if (ext == u"ogv") return QStringLiteral("video/ogg");
  // "ogg" can hold sound or film, so the caller decides. This test must stand before the audio one
  // below, which catches "ogg" when oggAsVideo is false; "ogv" counts as video either way.
  if (ext == u"ogg" && oggAsVideo) return QStringLiteral("video/ogg");
  if (IsOneOf(ext, {u"mp3", u"aac", u"m3a", u"m4a"})) return QStringLiteral("audio/mpeg");
  if (IsOneOf(ext, {u"wav", u"wave"})) return QStringLiteral("audio/wav");
  if (IsOneOf(ext, {u"ogg", u"oga"})) return QStringLiteral("audio/ogg");
  return QString();
}

// Anything but the three known words falls back to "left", the default that Declare sets, so the
// result is always one of the three.
QString claBackground::PositionHorizontal() const {
  const QString p = Dyn()->GetString(KeyOf(u"BackgroundImagePositionHorizontal"));
  return IsOneOf(p, {u"left", u"center", u"right"}) ? p : QStringLiteral("left");
}

QString claBackground::PositionVertical() const {
  const QString p = Dyn()->GetString(KeyOf(u"BackgroundImagePositionVertical"));
  return IsOneOf(p, {u"top", u"center", u"bottom"}) ? p : QStringLiteral("top");
}

void claBackground::BuildPropertyRows(claPropertyRows& rows, bool flag) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables& d = *Dyn();
  // Without a project there is no library either, and the rows get a null media pointer.
  claMedia* media = Base() ? &Base()->Media() : nullptr;
  // Binds a row to this record under the prefixed key. An empty name stays empty and is not run
  // through KeyOf, which would otherwise bind the message row to a key.
  const auto row = [&](Kind kind, const QString& captionKey, const QString& name, bool mq) {
    claPropertyRow r = claPropertyRow::Bound(kind, Dyn(), captionKey, name.isEmpty() ? QString() : KeyOf(name));
    r.project = Base();
    r.mqAcessible = mq;
    r.media = media;
    return r;
  };
  const auto entry = [](const claValue& value, const QString& captionKey) {
    return claPropertyPopupEntry{value, captionKey, Multilingual::GetString(captionKey), false};
  };
  const bool hasImage = d.GetBool(KeyOf(u"HasBackgroundImage"));

  // Where the colour can be switched off, the row carries the switch as its checkbox and ignores
  // flag; otherwise there is no checkbox and flag is passed on.
  if (mCanDisableBackgroundColor) {
    claPropertyRow r = row(Kind::SliderColor, QStringLiteral("BackgroundBackgroundColor"),
                           QStringLiteral("BackgroundColor"), false);
    r.checkboxKey = KeyOf(u"HasBackgroundColor");
    rows.Append(std::move(r));
  } else {
    rows.Append(row(Kind::Color, QStringLiteral("BackgroundBackgroundColor"), QStringLiteral("BackgroundColor"), flag));
  }

  claPropertyRow clip = row(Kind::PopupBackground, QStringLiteral("BackgroundPictureClip"), QStringLiteral("Clip"), true);
  clip.prefix = Prefix();
  clip.showMqButton = false;
  rows.Append(std::move(clip));

  if (!DontShowLinesInProperties && hasImage) rows.AddSeperator();
  claPropertyRow picture =
      row(Kind::File, QStringLiteral("BackgroundBackgroundPicture"), QStringLiteral("BackgroundImage"), flag);
  picture.fileTypes = kPictureTypes;
  picture.checkboxKey = KeyOf(u"HasBackgroundImage");
  rows.Append(std::move(picture));

  if (hasImage) {
    claPropertyRow repeat =
        row(Kind::Popup, QStringLiteral("BackgroundRepeat"), QStringLiteral("BackgroundImageRepeat"), flag);
    // The values 0 to 3 are those GetRepeat translates, and 4 is the cover mode Event_Loaded looks
    // for. The empty entry between them only separates cover from the tiling modes.
    repeat.entries = {entry(qint64(0), QStringLiteral("BackgroundRepeatDontRepeat")),
                      entry(qint64(1), QStringLiteral("BackgroundRepeatRepeat")),
                      entry(qint64(2), QStringLiteral("BackgroundRepeatHorizontally")),
                      entry(qint64(3), QStringLiteral("BackgroundRepeatVertically")),
                      claPropertyPopupEntry{claValue(), QString(), QString(), true},
                      entry(qint64(4), QStringLiteral("BackgroundRepeatCutToFill"))};
    rows.Append(std::move(repeat));

    claPropertyRow h = row(Kind::Popup, QStringLiteral("BackgroundPositionHorizontal"),
                           QStringLiteral("BackgroundImagePositionHorizontal"), flag);
    h.entries = {entry(QStringLiteral("left"), QStringLiteral("BackgroundPositionHorizontalLeft")),
                 entry(QStringLiteral("center"), QStringLiteral("BackgroundPositionHorizontalCenter")),
                 entry(QStringLiteral("right"), QStringLiteral("BackgroundPositionHorizontalRight"))};
    rows.Append(std::move(h));

    claPropertyRow v = row(Kind::Popup, QStringLiteral("BackgroundPositionVertical"),
                           QStringLiteral("BackgroundImagePositionVertical"), flag);
    // The stored words must be those PositionVertical accepts: the middle is stored as "center",
    // though its caption key says "Middle".
    v.entries = {entry(QStringLiteral("top"), QStringLiteral("BackgroundPositionVerticalTop")),
                 entry(QStringLiteral("center"), QStringLiteral("BackgroundPositionVerticalMiddle")),
                 entry(QStringLiteral("bottom"), QStringLiteral("BackgroundPositionVerticalBottom"))};
    rows.Append(std::move(v));

    // The row is left out only when both hold: cover mode and a page background. An item's
    // background in cover mode still offers it.
    if (!(d.GetInt(KeyOf(u"BackgroundImageRepeat")) == 4 && IsPageBackground))
      rows.Append(row(Kind::Checkbox, QStringLiteral("BackgroundFixRelativeToBrowserWindow"),
                      QStringLiteral("BackgroundImageAttachmentFixed"), flag));
  }

  if (!mAllowVideoBackground) return;
  const bool hasVideo = d.GetBool(KeyOf(u"BackgroundHasVideo"));
  if (!DontShowLinesInProperties && (hasImage || hasVideo)) rows.AddSeperator();

  claPropertyRow movie = row(Kind::FileVideoBackground, QStringLiteral("BackgroundBackgroundMovie"),
                             QStringLiteral("BackgroundVideoId"), false);
  movie.checkboxKey = KeyOf(u"BackgroundHasVideo");
  // A plain pointer to this background goes into the row, so the background must outlive the rows.
  movie.part = this;
  rows.Append(std::move(movie));

  // Each further source is offered once the source before it is switched on and chosen.
  const auto sourceOn = [&](const QString& hasKey, const QString& idKey) {
    return d.GetBool(KeyOf(hasKey)) && d.GetInt(KeyOf(idKey)) > 0;
  };
  for (int n = 2; n <= 5; ++n) {
    // For n = 2 the source before is "BackgroundHasVideo" with "BackgroundVideoId"; for n = 3 it
    // is "BackgroundHasVideo2" with "BackgroundVideo2".
    const QString prevHas = n == 2 ? QStringLiteral("BackgroundHasVideo") : QStringLiteral("BackgroundHasVideo%1").arg(n - 1);
    const QString prevId = n == 2 ? QStringLiteral("BackgroundVideoId") : QStringLiteral("BackgroundVideo%1").arg(n - 1);
    // Goes on instead of stopping, since each row depends on its direct predecessor alone: with
    // the first source off but the second on and chosen, the third is still offered.
    if (!sourceOn(prevHas, prevId)) continue;
    claPropertyRow alt = row(Kind::File, QStringLiteral("BackgroundBackgroundMovieAlternative"),
                             QStringLiteral("BackgroundVideo%1").arg(n), false);
    alt.checkboxKey = KeyOf(QStringLiteral("BackgroundHasVideo%1").arg(n));
    rows.Append(std::move(alt));
  }

  // Sound and poster hang on the first source alone; further sources do not bring these rows up.
  if (!sourceOn(QStringLiteral("BackgroundHasVideo"), QStringLiteral("BackgroundVideoId"))) return;
  rows.Append(row(Kind::Checkbox, QStringLiteral("BackgroundBackgroundMovieHasAudio"),
                  QStringLiteral("BackgroundVideoHasAudio"), false));
  if (d.GetBool(KeyOf(u"BackgroundVideoHasAudio"))) {
    claPropertyRow message = row(Kind::Message, QStringLiteral("BackgroundBackgroundMovieHasAudioExplanation"),
                                 QString(), false);
    // The message only shows text, so it is given neither project nor library.
    message.project = nullptr;
    message.media = nullptr;
    rows.Append(std::move(message));
  }
  claPropertyRow poster = row(Kind::File, QStringLiteral("BackgroundBackgroundMoviePoster"),
                              QStringLiteral("BackgroundVideoPosterId"), false);
  poster.fileTypes = kPosterTypes;
  poster.checkboxKey = KeyOf(u"BackgroundVideoHasPoster");
  rows.Append(std::move(poster));
}

void claBackground::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
