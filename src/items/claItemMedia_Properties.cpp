// The audio and video item's property panel, described as rows.
#include "claItemMedia.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertySections.h"

namespace {
using RowKind = claPropertyRow::Kind;
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image");
}  // namespace

// The rows are gathered in a local list and moved into the new section at the end. Which rows
// exist depends on the values stored at the time of the call, so a setting that brings rows in or
// takes them out has to rebuild the panel.
void claItemMedia::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  claMedia* media = project ? &project->Media() : nullptr;
  // Appends one row bound to the item's variables and returns it for further settings. The project
  // is attached just for rows whose change must rebuild the panel. Callers finish with the
  // returned reference before they append again, so nothing here depends on where the list keeps
  // its rows.
  auto row = [&](claPropertyRows& rows, RowKind kind, const char* captionKey, const char* key = nullptr,
                 bool rebuild = false) -> claPropertyRow& {
    claPropertyRow& r = rows.Append(
        claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey), key ? QString::fromLatin1(key) : QString()));
    if (rebuild) r.project = project;
    return r;
  };
  // A file row pairs two keys, the id of the chosen file and the flag that switches it on. It asks
  // for a rebuild because filling one slot can bring up further rows.
  auto file = [&](claPropertyRows& rows, const char* captionKey, const char* key, const char* presence,
                  const QString& types) -> claPropertyRow& {
    claPropertyRow& r = row(rows, RowKind::File, captionKey, key, true);
    r.checkboxKey = QString::fromLatin1(presence);
    r.media = media;
    r.fileTypes = types;
    return r;
  };
  const qint64 kind = d->GetInt(u"Type");
  claPropertyRows rows;
  // The kind decides which rows exist: choosing one rebuilds the panel.
  claPropertyRow& type = row(rows, RowKind::PopupRebuild, "MediaPropertyType", "Type", true);
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(Video), QStringLiteral("MediaPropertyTypeVideo")));
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(Audio), QStringLiteral("MediaPropertyTypeAudio")));
  type.entries.push_back(claPropertyPopupEntry{});
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(Embed), QStringLiteral("MediaPropertyTypeYoutube")));
  rows.AddSeperator();
  if (kind == Embed) {
    claPropertyRow& id = row(rows, RowKind::TextYoutubeId, "MediaPropertyVideoId", "VideoId", true);
    id.textType = claPropertyRow::TypeIdentifier;
    id.item = this;
  } else {
    // The main file fits the item to itself; the further sources are the same media in other formats.
    claPropertyRow& main = file(rows, "MediaPropertyMediaFile", "FileId", "HasMedia", QString());
    main.kind = RowKind::FileMedia;
    main.item = this;
    static const char* const kFiles[] = {"FileId", "FileId2", "FileId3", "FileId4", "FileId5"};
    static const char* const kPresence[] = {"HasMedia", "HasMedia2", "HasMedia3", "HasMedia4", "HasMedia5"};
    // A further slot is offered once the slot before it is switched on and holds an id above 0.
    // With HasMedia set and FileId 12 the row for FileId2 appears; FileId3 waits until FileId2 is
    // filled too.
    for (int n = 1; n <= 4; ++n)
      if (d->GetBool(QString::fromLatin1(kPresence[n - 1])) && d->GetInt(QString::fromLatin1(kFiles[n - 1])) > 0)
        file(rows, "MediaPropertyMediaFileAlternative", kFiles[n], kPresence[n], QString());
  }
  row(rows, RowKind::Checkbox, "MediaPropertyShowController", "HasController");
  row(rows, RowKind::Checkbox, "MediaPropertyAutoStart", "AutoStart", true);
  if (d->GetBool(u"AutoStart")) {
    // The export writes muted when HasAudio is off and playsinline when FullscreenOnMobile is off.
    // The video note goes away once both are off, which is why those two checkboxes rebuild the
    // panel. The message edits no key, so its store is cleared.
    if (kind == Video && (d->GetBool(u"FullscreenOnMobile") || d->GetBool(u"HasAudio")))
      row(rows, RowKind::Message, "MediaPropertyVideoNoAutoplayExplanation").store = nullptr;
    else if (kind == Audio)
      row(rows, RowKind::Message, "MediaPropertyAudioNoAutoplayExplanation").store = nullptr;
  }
  row(rows, RowKind::Checkbox, "MediaPropertyLooping", "Loop");
  if (kind == Embed) {
    // A yes-or-no flag shown as two named choices: true leaves the embed address as it is, false
    // makes ExportEmbed add rel=0.
    claPropertyRow& suggestions = row(rows, RowKind::Popup, "MediaPropertyShowSuggestions", "ShowSuggestions");
    suggestions.entries.push_back(claPropertyPopupEntry::Choice(true, QStringLiteral("MediaPropertyShowSuggestionsAll")));
    suggestions.entries.push_back(
        claPropertyPopupEntry::Choice(false, QStringLiteral("MediaPropertyShowSuggestionsChannel")));
  } else {
    // ExportPlayer turns this flag into the class clickToStop on its element; ExportEmbed does not
    // read it.
    row(rows, RowKind::Checkbox, "MediaPropertyClickStartStop", "ClickToStop");
  }
  if (kind == Video) {
    row(rows, RowKind::Checkbox, "MediaPropertyHasAudio", "HasAudio", true);
    row(rows, RowKind::Checkbox, "MediaPropertyFullscreenOnMobile", "FullscreenOnMobile", true);
    rows.AddSeperator();
    file(rows, "MediaPropertyPoster", "PosterId", "HasPoster", kPictureTypes);
    if (d->GetBool(u"HasPoster")) {
      row(rows, RowKind::Checkbox, "MediaPropertyHasPlayButton", "HasPlayButton", true);
      if (d->GetBool(u"HasPlayButton")) file(rows, "MediaPropertyPlayButton", "PlayButtonId", "HasPlayButton", kPictureTypes);
    }
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("MediaPropertyMedia"))) = std::move(rows);
}
