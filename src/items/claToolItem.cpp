/*
 * Turns palette entries into page items ready for dragging. MakeObject builds an item without a
 * project through the item factory, lets the entry write its starting values into the item's
 * record and hands it over through Park. The two form entries append their preset fields and then
 * save the form's content into its record before parking. The badge and the clip first put their
 * bytes into the drag store's library, because the record they write needs the resulting media id.
 */
#include "claToolItem.h"

#include "Multilingual.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFormElement.h"
#include "claFormElementSelect.h"
#include "claItemForm.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claToolPicture.h"
#include "claClipPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

QString claToolItemSolvantoBadge::LinkAddress = QStringLiteral("https://www.trevalux.com/");

// The caption is looked up once, here, so it stays in the language that was current when the entry
// was made. The clip entry passes no icon or caption name and sets both in Prepare.
claToolItem::claToolItem(const char* type, const char* icon, const char* helpKey, qint64 width, qint64 height)
    : claTool(width, height), mType(QString::fromLatin1(type)) {
  Icon = Picture(QString::fromLatin1(icon));
  HelpTag = Multilingual::GetString(QString::fromLatin1(helpKey));
}

QImage claToolItem::Picture(const QString& name) { return claToolPicture(name); }

std::unique_ptr<claPageItem> claToolItem::NewItem() const {
  // No project yet: nothing written into the new item is journalled.
  return claItemFactory::Create(mType, nullptr, std::make_unique<claDynamicVariables>());
}

// std::any holds only copyable values and a unique_ptr is not one, hence the shared_ptr around it.
// Copies of the result share one holder: whoever moves the item out leaves it null for the others.
std::any claToolItem::Park(std::unique_ptr<claPageItem> item) {
  return claParkedItem(std::make_shared<std::unique_ptr<claPageItem>>(std::move(item)));
}

std::any claToolItem::MakeObject() { return Park(NewItem()); }

std::any claToolItemKeepAspect::MakeObject() {
  std::unique_ptr<claPageItem> item = NewItem();
  item->Dyn().Assign(u"KeepAspectRatio", true);
  return Park(std::move(item));
}

namespace {
QString LanguageText(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// A required field of a preset, its name and label from the language table.
claDynamicVariables& AddPresetField(claItemForm& form, const char* kind, const char* name, const char* label) {
  // The form takes over the element; the record returned below is usable only as long as that
  // element lives. Name and label are stored as finished text, so a later language change leaves
  // them as they are.
  claFormElement* element = form.Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr));
  claDynamicVariables& d = element->Record();
  d.Assign(u"Name", LanguageText(name));
  d.Assign(u"DisplayName", LanguageText(label));
  d.Assign(u"Required", true);
  return d;
}
}  // namespace

void claToolItemForm::SetDefaultElements(claItemForm& form) {
  AddPresetField(form, "Text", "FormPropertyDefaultNameName", "FormPropertyDefaultDisplayNameName");
  AddPresetField(form, "Text", "FormPropertyDefaultNameEmail", "FormPropertyDefaultDisplayNameEmail").Assign(u"Type", qint64(1));
  AddPresetField(form, "Textarea", "FormPropertyDefaultNameMessage", "FormPropertyDefaultDisplayNameMessage");
}

void claToolItemNewsletter::SetDefaultElements(claItemForm& form) {
  // This is the form's own record. Each field below has a record of its own, so "Type" 2 here and
  // "Type" 1 on the e-mail field do not clash.
  claDynamicVariables& d = form.Dyn();
  d.Assign(u"Type", qint64(2));
  d.Assign(u"SendButtonCaption", LanguageText("FormDefaultSendButtonCaptionNewsletter"));
  d.Assign(u"SendPageSentMessage", LanguageText("FormDefaultSendPageSentMessageNewsletter"));
  d.Assign(u"PrivacyOptInText", LanguageText("FormDefaultPrivacyOptInTextNewsletter"));
  // 51 %: the salutation stands on a row of its own; first and last name share the next.
  claDynamicVariables& salutation =
      AddPresetField(form, "Select", "FormDefaultSalutationName", "FormDefaultSalutationDisplayName");
  salutation.Assign(u"Width", qint64(51));
  salutation.Assign(u"Kind", qint64(1));
  salutation.Assign(u"Options", claFormElementSelect::OptionLines(LanguageText("FormDefaultSalutationOptions")));
  for (const auto& [name, label] : {std::pair{"FormDefaultFirstnameName", "FormDefaultFirstnameDisplayName"},
                                    std::pair{"FormDefaultLastnameName", "FormDefaultLastnameDisplayName"}}) {
    claDynamicVariables& field = AddPresetField(form, "Text", name, label);
    // 50 + 50 fills one row of 100 %, while the salutation's 51 + 50 would make 101, so the first
    // name moves to the next row.
    field.Assign(u"Width", qint64(50));
    field.Assign(u"DeactivateAutocorrect", true);
  }
  AddPresetField(form, "Text", "FormDefaultEmailName", "FormDefaultEmailDisplayName").Assign(u"Type", qint64(1));
}

std::any claToolItemForm::MakeObject() {
  std::unique_ptr<claPageItem> item = NewItem();
  auto* form = dynamic_cast<claItemForm*>(item.get());
  // The factory can answer with a placeholder for a type it has no class for, so the cast may
  // fail. The item still owns the object; form only points to it.
  if (!form) throw claNilObjectException(QStringLiteral("The item factory made no form."));
  SetDefaultElements(*form);
  // The drop copies the item: the copy takes its elements from the list, the record follows it.
  form->SaveContent();
  return Park(std::move(item));
}

// SetDefaultElements is static, not virtual: the call below picks this class's own preset, which
// is why the steps of the ordinary form are repeated here and not inherited.
std::any claToolItemNewsletter::MakeObject() {
  std::unique_ptr<claPageItem> item = NewItem();
  auto* form = dynamic_cast<claItemForm*>(item.get());
  if (!form) throw claNilObjectException(QStringLiteral("The item factory made no form."));
  SetDefaultElements(*form);
  form->SaveContent();
  return Park(std::move(item));
}

std::any claToolItemSolvantoBadge::MakeObject() {
  // Read afresh at every drag: a changed badge file becomes a new media entry.
  QFile file(Host().DataFolder().filePath(QStringLiteral("solvantoBadge.svg")));
  if (!file.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("The badge file \"%1\" cannot be read: %2").arg(file.fileName(), file.errorString()));
  const QByteArray bytes = file.readAll();
  // readAll returns the bytes it got even when reading breaks off, so the error state is checked
  // as well; otherwise a cut-off badge could enter the library.
  if (file.error() != QFileDevice::NoError)
    throw claIOException(QStringLiteral("The badge file \"%1\" cannot be read: %2").arg(file.fileName(), file.errorString()));
  // The drag store's own library: the drop copies the entry into the project's.
  const qint64 mediaId =
      Host().DragItem().Media().InsertMedia(bytes, QFileInfo(file).fileName(), QImage(),
                                            Multilingual::GetString(QStringLiteral("SolvantoLinkText")));
  std::unique_ptr<claPageItem> item = NewItem();
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"KeepAspectRatio", true);
  d.Assign(u"FileId", mediaId);
  d.Assign(u"HasPicture", true);
  d.Assign(u"OrginalWidth", qint64(140));
  d.Assign(u"OrginalHeight", qint64(50));
  d.Assign(u"CalculatePicture", false);
  d.Assign(u"UsePictureAsLink", true);
  d.Assign(u"Link", QString(QStringLiteral("3\t1\t") + LinkAddress));
  DragPic = claToolPicture(QStringLiteral("picSolvantoBadge"));
  return Park(std::move(item));
}

std::vector<std::unique_ptr<claTool>> claToolItem::AreaTools() {
  std::vector<std::unique_ptr<claTool>> tools;
  tools.reserve(20);
  tools.push_back(std::make_unique<claToolItemPicture>());
  tools.push_back(std::make_unique<claToolItemMedia>());
  tools.push_back(std::make_unique<claToolItemShape>());
  tools.push_back(std::make_unique<claToolItemMenu>());
  tools.push_back(std::make_unique<claToolItemButton>());
  tools.push_back(std::make_unique<claToolItemLinkShape>());
  tools.push_back(std::make_unique<claToolItemSocialMarketing>());
  tools.push_back(std::make_unique<claToolItemGallery>());
  tools.push_back(std::make_unique<claToolItemForm>());
  tools.push_back(std::make_unique<claToolItemNewsletter>());
  tools.push_back(std::make_unique<claToolItemCounter>());
  tools.push_back(std::make_unique<claToolItemPath>());
  tools.push_back(std::make_unique<claToolItemFrame>());
  tools.push_back(std::make_unique<claToolItemCode>());
  tools.push_back(std::make_unique<claToolItemSearch>());
  tools.push_back(std::make_unique<claToolItemAnimation>());
  tools.push_back(std::make_unique<claToolItemProduct>());
  tools.push_back(std::make_unique<claToolItemCart>());
  tools.push_back(std::make_unique<claToolItem3d>());
  tools.push_back(std::make_unique<claToolItemSolvantoBadge>());
  return tools;
}

// Borrows the library's clip: mOwn stays empty, and the clip must outlive this entry.
claToolItemClip::claToolItemClip(claClipPicture& clip) : claToolItem("Picture", "", ""), mClip(&clip) { Prepare(); }

// mOwn is declared before mClip in the class and so is initialised first; with the two swapped
// there, mClip would be taken from a pointer not yet set.
claToolItemClip::claToolItemClip(const claClip& clip)
    : claToolItem("Picture", "", ""), mOwn(std::make_unique<claClipPicture>(clip.File)), mClip(mOwn.get()) {
  mOwn->Name = clip.Name;
  mOwn->Icon = clip.Icon;
  Prepare();
}

claToolItemClip::~claToolItemClip() = default;

void claToolItemClip::Prepare() {
  Icon = mClip->Icon;
  HelpTag = mClip->Name;
  // The error text is only kept here; MakeObject tries again and decides whether to throw it.
  if (mClip->Image.isNull()) mClip->CallLoad(&mLoadError);
  if (const QSize size = mClip->ItemSize(); size.isValid()) {
    Width = size.width();
    Height = size.height();
  }
}

qint64 claToolItemClip::SizePercent(const QString& fileName) { return qint64(claClipPicture::SizePercent(fileName)); }

QSize claToolItemClip::ScaledSize(QSize pixels, qint64 percent) {
  return claClipPicture::ScaledSize(pixels, double(percent));
}

std::any claToolItemClip::MakeObject() {
  if (mClip->Image.isNull()) {
    // Second try for a picture that Prepare could not load. The old message is dropped first, so
    // that only this attempt's error can be reported.
    mLoadError.clear();
    mClip->CallLoad(&mLoadError);
  }
  // Nothing to show: no drag, and nothing parked in the drag store. A file that cannot be read
  // is told.
  if (mClip->Image.isNull()) {
    // No bytes plus an error text means the file could not be read. Bytes that give no picture end
    // in the empty result instead.
    if (mClip->Media.isEmpty() && !mLoadError.isEmpty()) throw claIOException(mLoadError);
    return {};
  }
  const QSize size = mClip->ItemSize();
  Width = size.width();
  Height = size.height();
  // The same bytes dragged again reuse their entry of the store's library.
  const qint64 mediaId = Host().DragItem().Media().InsertMedia(mClip->Media, QFileInfo(mClip->File).fileName(),
                                                               mClip->Image, QString());
  std::unique_ptr<claPageItem> item = NewItem();
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"KeepAspectRatio", true);
  d.Assign(u"HasPicture", true);
  d.Assign(u"FileId", mediaId);
  d.Assign(u"Width", qint64(size.width()));
  d.Assign(u"Height", qint64(size.height()));
  // The size reset returns to the size the clip was dropped at.
  d.Assign(u"OrginalWidth", qint64(size.width()));
  d.Assign(u"OrginalHeight", qint64(size.height()));
  // The source size is that of the unscaled picture: an 800 x 600 clip named "Logo.50.png" gets
  // "Width" 400 and "Height" 300 but "SourceWidth" 800 and "SourceHeight" 600.
  d.Assign(u"SourceWidth", qint64(mClip->Image.width()));
  d.Assign(u"SourceHeight", qint64(mClip->Image.height()));
  // size already carries the proportions; fitting them again could round one side a pixel short of
  // the item.
  DragPic = mClip->Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return Park(std::move(item));
}
