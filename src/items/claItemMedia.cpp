// The audio and video item's settings, copies, media use, contextual menu and search text.
#include "claItemMedia.h"
#include "claHost.h"
#include "claItemGrowth.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claContextMenu.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaPictureCodec.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QFileInfo>
#include <algorithm>

// Both default addresses are read while static data is being set up, so each host list must
// already hold an entry at that time: constFirst needs a non-empty list.
const QString claItemMedia::kDefaultEmbedAddress = claHost::DefaultVideoEmbedAddresses().constFirst();
const QString claItemMedia::kDefaultPreviewAddress = claHost::DefaultVideoPreviewAddresses().constFirst();
const QString claItemMedia::kDefaultShortLinkHost = QStringLiteral("youtu.be");

namespace {
// The key points at a string literal, which lives as long as the program, so the table owns no key
// text.
struct Default {
  const char16_t* key;
  claValue value;
};

// With these defaults a new item is a video player ("Type" 0) with sound, controller and play
// button, but no source, poster or natural size.
const Default kMediaKeys[] = {
    {u"FileId", qint64(0)},         {u"FileId2", qint64(0)},       {u"FileId3", qint64(0)},
    {u"FileId4", qint64(0)},        {u"FileId5", qint64(0)},       {u"HasMedia", false},
    {u"HasMedia2", false},          {u"HasMedia3", false},         {u"HasMedia4", false},
    {u"HasMedia5", false},          {u"OrgWidth", qint64(0)},      {u"OrgHeight", qint64(0)},
    {u"Type", qint64(0)},           {u"HasController", true},      {u"AutoStart", false},
    {u"Loop", false},               {u"HasAudio", true},           {u"HasPoster", false},
    {u"PosterId", qint64(0)},       {u"HasPlayButton", true},      {u"PlayButtonId", qint64(0)},
    {u"ClickToStop", true},         {u"FullscreenOnMobile", true}, {u"VideoId", QString()},
    {u"ShowSuggestions", false},    {u"PreviewImage", qint64(0)},
};

// A setting the item stores for itself belongs in kMediaKeys; the loop declares it here after the
// keys shared by page items.
void DeclareMedia(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  for (const Default& k : kMediaKeys) t.Add(k.key, k.value);
}

// Turns a content width into the item's outer width, which is what "Width" holds; "OrgWidth" holds
// the content width alone. With borders of 1 and paddings of 10, an inner 640 gives 640 + 1 + 10 +
// 10 + 1 = 662.
qint64 OuterWidth(const claDynamicVariables& d, qint64 inner) {
  return inner + d.GetInt(u"BorderLeftWidth") + d.GetInt(u"PaddingLeft") + d.GetInt(u"PaddingRight") +
         d.GetInt(u"BorderRightWidth");
}
qint64 OuterHeight(const claDynamicVariables& d, qint64 inner) {
  return inner + d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + d.GetInt(u"PaddingBottom") +
         d.GetInt(u"BorderBottomWidth");
}
}  // namespace

claItemMedia::claItemMedia() = default;
claItemMedia::~claItemMedia() = default;

const QStringList& claItemMedia::MediaKeys() {
  // The order matters: Event_GetSearchIndexContent takes the first five entries as the sources, so
  // a new key goes behind them. Event_Duplicate and Event_UseMedia walk the whole list, so a media
  // key left out of it would be neither carried over nor counted.
  static const QStringList keys{QStringLiteral("FileId"),   QStringLiteral("FileId2"),      QStringLiteral("FileId3"),
                                QStringLiteral("FileId4"),  QStringLiteral("FileId5"),      QStringLiteral("PosterId"),
                                QStringLiteral("PlayButtonId"), QStringLiteral("PreviewImage")};
  return keys;
}

const claPropertyTable& claItemMedia::Event_Table() const {
  // Built on the first call and shared by all media items, so the declaration must not depend on a
  // single item.
  static const claOwnerKind kind(&DeclareMedia);
  return kind.Table();
}

void claItemMedia::Event_Construct() { SetType(QStringLiteral("Media")); }

std::unique_ptr<claPageItem> claItemMedia::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  const claDynamicVariables& d = Dyn();
  auto copy = claPageItem::New<claItemMedia>(project, d.Duplicate(project), 0);
  // Plain writes: the copy is not in the document yet. Without a library to copy from, the copy
  // keeps the ids.
  if (source) {
    claDynamicVariables& c = copy->Dyn();
    // The id is read from this item and the answer is written to the copy, so the original keeps
    // its own ids.
    for (const QString& key : MediaKeys()) c.Assign(key, source->DuplicateMedia(target, d.GetInt(key)));
  }
  return copy;
}

void claItemMedia::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // Every id counts whatever the switches say: a poster switched off stays in the library as long
  // as its key names it.
  for (const QString& key : MediaKeys()) used->Count(Dyn().GetInt(key));
}

QString claItemMedia::Event_GetSearchIndexContent() {
  if (!Base()) return {};
  const qint64 id = Dyn().GetInt(u"Id");
  QString text;
  // Only the five sources add text; the comments of poster, play button and preview are not looked
  // up.
  for (const QString& key : MediaKeys().mid(0, 5)) {
    const QString comment = Base()->Media().GetComment(Dyn().GetInt(key), id, false);
    // Skipping empty comments before the separator is added keeps stray spaces out: comments "a",
    // "" and "b" give "a b".
    if (comment.isEmpty()) continue;
    if (!text.isEmpty()) text += u' ';
    text += comment;
  }
  return text;
}

void claItemMedia::Event_ConstructContexualMenu(claContextMenu* menu, int, int) {
  if (!menu) return;
  const claDynamicVariables& d = Dyn();
  const qint64 kind = d.GetInt(u"Type");
  const qint64 width = d.GetInt(u"OrgWidth");
  const qint64 height = d.GetInt(u"OrgHeight");
  const qint64 fileId = d.GetInt(u"FileId");
  // A video needs its main file in the library, an embedded one just a stored id. An audio item
  // meets neither condition, so its reset entry is shown disabled.
  const bool hasMedia = (kind == Video && Base() && Base()->Media().HasEntry(fileId)) ||
                        (kind == Embed && !d.GetString(u"VideoId").isEmpty());
  const bool enabled = hasMedia && width >= 1 && height >= 1;
  const QString caption = enabled ? Multilingual::GetString(QStringLiteral("MediaContexualMenuResetMovieSize"),
                                                            QString::number(width), QString::number(height))
                                  : Multilingual::GetString(QStringLiteral("MediaContexualMenuResetMovie"));
  menu->AddEntry(
      QStringLiteral("claMenuMediaSetToOrginalSize"), caption,
      [this] {
        // The action runs after the menu was built, so it reads the store again and repeats the
        // size check instead of relying on the values behind the caption.
        claDynamicVariables& s = Dyn();
        const qint64 w = s.GetInt(u"OrgWidth"), h = s.GetInt(u"OrgHeight");
        if (w < 1 || h < 1) return;
        // One undo step for both sides and what the new size moves.
        if (claProject* project = Base(); project && project->UndoManager())
          project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
        // The frame must be taken before the two writes, because Settle is handed the old frame to
        // compare with the item's new size.
        const FrameBox before = OuterFrame();
        s.SetValue(u"Width", OuterWidth(s, w));
        s.SetValue(u"Height", OuterHeight(s, h));
        claItemGrowth::Settle(*this, {before.left, before.top, before.width, before.height});
        SetModified();
        CallClearBuffer();
        if (Base() && Base()->Editor) {
          Base()->Editor->CallSetSaveChanges();
          Base()->Editor->Refresh(false);
        }
      },
      enabled);
  const qint64 id = d.GetInt(u"Id");
  menu->AddEntry(
      QStringLiteral("claMenuItemEditMediaComment"), Multilingual::GetString(QStringLiteral("MediaCommentMenuEditComment")),
      [this, fileId, id] {
        // The file id and item id are those from the time the menu was built. The document is
        // marked for saving only when the edit reports success.
        if (Base() && Base()->Media().EditMediaComment(fileId, id) && Base()->Editor) Base()->Editor->CallSetSaveChanges();
      },
      fileId > 0);
  menu->AddSeparator();
}

// Drops unwanted characters instead of refusing the text, so "ab c?1" becomes "abc1" and the
// result can be empty. The ranges are spelled out because QChar's own letter test would also
// accept letters outside ASCII.
QString claItemMedia::CleanVideoId(const QString& id) {
  QString out;
  out.reserve(id.size());
  for (QChar c : id)
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
      out += c;
  return out;
}

QString claItemMedia::ShortLinkHost(const claProject* project) {
  if (project) {
    const QString own = project->Dyn().Lookup(u"VideoShortLinkHost", QString()).ToString();
    // The empty check is needed because all_of is true for an empty range. A colon is accepted,
    // which leaves room for a port, but a slash is not: a value with a scheme or path falls back
    // to the default host.
    const bool plain = !own.isEmpty() && std::all_of(own.cbegin(), own.cend(), [](QChar c) {
      return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
             c == u'-' || c == u':';
    });
    if (plain) return own;
  }
  return kDefaultShortLinkHost;
}

QString claItemMedia::ExtractVideoId(const QString& text, const QString& shortLinkHost) {
  // From `start` up to the first of `ends` found at or after it, else to the end of the text.
  const auto cut = [&text](qsizetype start, std::initializer_list<QChar> ends) {
    for (QChar end : ends) {
      const qsizetype at = text.indexOf(end, start);
      if (at >= 0) return text.mid(start, at - start);
    }
    return text.mid(start);
  };
  // The embed form is tried first, so "embed/abc?v=xyz" gives "abc" and not "xyz".
  static const QString embed = QStringLiteral("embed/");
  qsizetype at = text.indexOf(embed, 0, Qt::CaseInsensitive);
  if (at >= 0) return cut(at + embed.size(), {u'?', u'"'});
  // With an empty host the marker would be a bare "/", which matches almost any link, so the rule
  // is skipped.
  if (!shortLinkHost.isEmpty()) {
    const QString marker = shortLinkHost + u'/';
    at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at >= 0) return cut(at + marker.size(), {u'&'});
  }
  // Unlike the two searches above, this one respects letter case. "watch?v=abc&t=5" gives "abc".
  at = text.indexOf(u"v=");
  if (at >= 0) return cut(at + 2, {u'&'});
  return {};
}

namespace {
// The project's own choice when the program's setting allows it, else the setting's default.
QString Allowed(const claProject* project, QStringView key, const QStringList& allowed) {
  // The project's value must equal a list entry exactly, letter case included; anything else is
  // ignored without a message. The list must not be empty, since its first entry is the fallback.
  if (project) {
    const QString own = project->Dyn().Lookup(key, QString()).ToString();
    if (!own.isEmpty() && allowed.contains(own)) return own;
  }
  return allowed.constFirst();
}
}  // namespace

QString claItemMedia::EmbedAddress(const claProject* project) {
  return Allowed(project, u"VideoEmbedAddress", Host().VideoEmbedAddresses());
}

namespace {
claItemMedia::PreviewFetcher& Fetcher() {
  // Created on first use, so a fetcher can be installed at any point of the program's start. Until
  // then it is empty, and LoadPreview starts nothing.
  static claItemMedia::PreviewFetcher fetcher;
  return fetcher;
}
}  // namespace

void claItemMedia::SetPreviewFetcher(PreviewFetcher fetcher) { Fetcher() = std::move(fetcher); }

QUrl claItemMedia::PreviewAddress(const claProject* project, const QString& id, int quality) {
  const QString clean = CleanVideoId(id);
  // The empty address tells LoadPreview not to start a download.
  if (clean.isEmpty() || (quality != 0 && quality != 1)) return {};
  const QString base = Allowed(project, u"VideoPreviewAddress", Host().VideoPreviewAddresses());
  // The id is joined directly to the base, so a configured base has to end in its own slash. For
  // id "abc" and quality 1 the base is followed by "abc/0.jpg".
  return QUrl(base + clean + (quality == 0 ? u"/maxresdefault.jpg" : u"/0.jpg"));
}

bool claItemMedia::SetPreviewPicture(const QByteArray& bytes) {
  // The library keeps what it is given; a reply that is an error page must not become an entry.
  const QImage picture = QImage::fromData(bytes);
  // Checked before the undo step is opened, so refused bytes leave neither a step nor a library
  // entry behind.
  if (picture.isNull() || !Base()) return false;
  claProject* project = Base();
  if (project->UndoManager())
    project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  claDynamicVariables& d = Dyn();
  const FrameBox before = OuterFrame();
  const qint64 key = project->Media().InsertMedia(bytes, QStringLiteral("youtubePreview"), QImage(), QString());
  d.SetValue(u"PreviewImage", key);
  const qint64 left = d.GetInt(u"BorderLeftWidth") + d.GetInt(u"PaddingLeft");
  const qint64 right = d.GetInt(u"PaddingRight") + d.GetInt(u"BorderRightWidth");
  // Example with a still of 1280 x 720 and 10 pixels of border and padding on each side: the width
  // 1300 is cut to 700, the factor is 700 / 1300, and the height becomes 740 * factor = 398 after
  // truncation.
  qint64 width = left + picture.width() + right;
  double factor = 1.0;
  if (width > 700) {
    factor = 700.0 / double(width);
    width = 700;
  }
  const qint64 top = d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop");
  const qint64 bottom = d.GetInt(u"PaddingBottom") + d.GetInt(u"BorderBottomWidth");
  const qint64 height = qint64(double(top + picture.height() + bottom) * factor);
  d.SetValue(u"Width", width);
  // Borders and paddings are taken off unscaled, because they keep their size on the page. In the
  // example the natural size is 680 x 378, from which the menu's reset gets back to 700 x 398.
  d.SetValue(u"OrgWidth", width - left - right);
  d.SetValue(u"Height", height);
  d.SetValue(u"OrgHeight", height - top - bottom);
  claItemGrowth::Settle(*this, {before.left, before.top, before.width, before.height});
  SetModified();
  CallClearBuffer();
  if (project->Editor) {
    project->Editor->CallSetSaveChanges();
    project->Editor->Refresh(true);
  }
  return true;
}

void claItemMedia::StartPreviewLoad() {
  // Releasing the handle first drops a running download together with its callback, so the flag
  // can be cleared without a late answer changing it. If LoadPreview then finds no usable id or
  // fetcher, the item stays without a preview and not loading.
  mPreviewLoad.reset();
  mPreviewLoading = false;
  Dyn().Assign(u"PreviewImage", qint64(0));
  LoadPreview(Dyn().GetString(u"VideoId"), 0);
}

void claItemMedia::LoadPreview(const QString& id, int quality) {
  const QUrl address = PreviewAddress(Base(), id, quality);
  if (address.isEmpty() || !Fetcher()) return;
  // Set before the fetcher is called, so that an answer arriving during the call would still leave
  // the flag false.
  mPreviewLoading = true;
  // The download ends with the item (mPreviewLoad), so the callback never outlives it.
  mPreviewLoad = Fetcher()(address, [this, id, quality](int status, const QByteArray& body) {
    // The fallback below starts loading again.
    mPreviewLoading = false;
    // An undo or a later edit may have changed the id meanwhile: the still is that of another video.
    if (CleanVideoId(Dyn().GetString(u"VideoId")) != CleanVideoId(id)) return;
    // A 200 whose body is no picture is refused by SetPreviewPicture and ends the load. Only
    // another non-zero status for quality 0 leads to a second try, so there are at most two
    // requests.
    if (status == 200) {
      SetPreviewPicture(body);
      return;
    }
    // The largest still is missing for many videos; the default one always exists.
    if (quality == 0 && status != 0) LoadPreview(id, 1);
  });
}

void claItemMedia::FitToMediaFile(const QString& file, const QImage& frame, QSize movieSize) {
  if (file.isEmpty()) return;
  claDynamicVariables& d = Dyn();
  claProject* project = Base();
  // The false makes an ".ogg" file count as audio here.
  const QString type = GetMimeType(QFileInfo(file).fileName(), false);
  // Width and Height stay as they are for a file that is no video. "Type" changes only for audio;
  // an unknown extension leaves the kind alone.
  if (!type.startsWith(u"video")) {
    d.SetValue(u"OrgWidth", qint64(0));
    d.SetValue(u"OrgHeight", qint64(0));
    if (type.startsWith(u"audio")) d.SetValue(u"Type", qint64(Audio));
    CallClearBuffer();
    return;
  }
  const bool retina = project && project->IsRetina() &&
                      project->Media().GetType(d.GetInt(u"FileId")) != QLatin1String("svg");
  const double scale = retina ? 0.5 : 1.0;
  // The frame's size wins over movieSize, which serves only when no frame could be had.
  const QSize size = frame.isNull() ? movieSize : frame.size();
  if (!frame.isNull() && project) {
    claMedia& media = project->Media();
    const QByteArray bytes = claMediaPictureCodec::PictureToBin(frame, QStringLiteral("jpg"));
    if (!bytes.isEmpty()) {
      d.SetValue(u"HasPoster", true);
      // Keeps the name up to its first dot: "trip.day1.mp4" gives the poster base name "trip".
      const QString base = QFileInfo(file).fileName().section(u'.', 0, 0);
      const QString name = media.GetCorrectedFilename(base, QStringLiteral("jpg"), bytes);
      d.SetValue(u"PosterId", media.InsertMedia(bytes, name, frame, QString()));
    }
  }
  // A default QSize is -1 x -1 and ends up here: the natural size is cleared while the item's own
  // size stays.
  if (size.width() < 1 && size.height() < 1) {
    d.SetValue(u"OrgWidth", qint64(0));
    d.SetValue(u"OrgHeight", qint64(0));
  } else {
    auto side = [&d](const char16_t* key) { return double(d.GetInt(key)); };
    // The sums stay in double and are cut only when stored. In a retina project a video 1281 wide
    // gives 640.5; with borders of 1 and no padding "Width" is 642 and "OrgWidth" 640.
    const double width = size.width() * scale;
    const double height = size.height() * scale;
    d.SetValue(u"Width", qint64((side(u"BorderLeftWidth") + side(u"PaddingLeft")) + width + side(u"PaddingRight") +
                                side(u"BorderRightWidth")));
    d.SetValue(u"Height", qint64((side(u"BorderTopWidth") + side(u"PaddingTop")) + height +
                                 side(u"PaddingBottom") + side(u"BorderBottomWidth")));
    d.SetValue(u"OrgWidth", qint64(width));
    d.SetValue(u"OrgHeight", qint64(height));
  }
  d.SetValue(u"Type", qint64(Video));
  CallClearBuffer();
}

QString claItemMedia::GetMimeType(const QString& fileName, bool video) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  // A name without a dot is taken as the extension itself, so both "mp4" and "Clip.MP4" give
  // "video/mp4".
  const QString ext = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
  if (ext == u"mp4" || ext == u"m4v") return QStringLiteral("video/mp4");
  if (ext == u"webm") return QStringLiteral("video/webm");
  // The flag decides for "ogg" alone, which can hold either kind; with false it falls through to
  // the audio line at the end.
  if (ext == u"ogv" || (ext == u"ogg" && video)) return QStringLiteral("video/ogg");
  if (ext == u"mp3" || ext == u"aac" || ext == u"m3a" || ext == u"m4a") return QStringLiteral("audio/mpeg");
  if (ext == u"wav" || ext == u"wave") return QStringLiteral("audio/wav");
  if (ext == u"ogg" || ext == u"oga") return QStringLiteral("audio/ogg");
  return {};
}
