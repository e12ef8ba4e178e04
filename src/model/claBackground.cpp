#include "claBackground.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claUsedMedia.h"

claBackground::claBackground(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasColour,
                             claColor colour, bool canDisableColour, bool allowVideo)
    : claItemPart(store, prefix, project), mCanDisableBackgroundColor(canDisableColour),
      mAllowVideoBackground(allowVideo) {
  store->SetDefault(KeyOf(u"HasBackgroundColor"), hasColour);
  store->SetDefault(KeyOf(u"BackgroundColor"), colour);
  store->SetDefault(KeyOf(u"Clip"), qint64(0));
  store->SetDefault(KeyOf(u"HasBackgroundImage"), false);
  store->SetDefault(KeyOf(u"BackgroundImage"), qint64(0));
  store->SetDefault(KeyOf(u"BackgroundImageRepeat"), qint64(1));
  store->SetDefault(KeyOf(u"BackgroundImagePositionHorizontal"), "left");
  store->SetDefault(KeyOf(u"BackgroundImagePositionVertical"), "top");
  store->SetDefault(KeyOf(u"BackgroundImageAttachmentFixed"), false);
  if (allowVideo) {
    for (QStringView k : {u"BackgroundVideoId", u"BackgroundVideo2", u"BackgroundVideo3", u"BackgroundVideo4",
                          u"BackgroundVideo5"})
      store->SetDefault(KeyOf(k), qint64(0));
    for (QStringView k : {u"BackgroundHasVideo", u"BackgroundHasVideo2", u"BackgroundHasVideo3",
                          u"BackgroundHasVideo4", u"BackgroundHasVideo5", u"BackgroundVideoHasAudio",
                          u"BackgroundVideoHasPoster"})
      store->SetDefault(KeyOf(k), false);
    store->SetDefault(KeyOf(u"BackgroundVideoPosterId"), qint64(0));
  }
}

void claBackground::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64, qint64) const {
  if (width <= 0 || height <= 0) return;
  if (Dyn()->GetBool(Key(u"HasBackgroundColor"))) {
    g.ForeColor = Dyn()->GetColor(Key(u"BackgroundColor"));
    g.FillRect(x, y, width, height);
  }
}

void claBackground::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy a background from."));
  record.Assign(KeyOf(u"BackgroundImage"), source->DuplicateMedia(target, Dyn()->GetInt(KeyOf(u"BackgroundImage"))));
}

void claBackground::Event_UseMedia(claUsedMedia* used) {
  used->Count(Dyn()->GetInt(KeyOf(u"BackgroundImage")));
  if (!mAllowVideoBackground) return;
  for (QStringView k : {u"BackgroundVideoId", u"BackgroundVideo2", u"BackgroundVideo3", u"BackgroundVideo4",
                        u"BackgroundVideo5", u"BackgroundVideoPosterId"})
    used->Count(Dyn()->GetInt(KeyOf(k)));
}
