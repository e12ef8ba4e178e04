/*
 * Keeps a web form's element objects and its property record in step, and binds the form's style
 * parts to that record. Loading turns the record's two list keys, or an older text list, into
 * objects; SaveContent turns the objects back into those keys and notes what it stored. Outside
 * in-place editing the record wins, so code that saves, copies or indexes the form calls
 * FollowRecord first, which rebuilds the objects when the keys differ from the noted ones.
 * Built-in element sets and texts are recognised by comparing them with the wording of every
 * program language, so that a design can change language without losing the user's own words.
 * Element positions start at 1 throughout.
 */
#include "claItemForm.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFormElement.h"
#include "claFormElementSelect.h"
#include "claFormElementText.h"
#include "claFormFields.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claPropertyTable.h"
#include "claRecaptchaUpdateWarning.h"
#include "claToolItem.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QHash>
#include <utility>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Written between two records; the reader expects it (the leading blank optional) right where a
// record's own entries end.
const QByteArray kWrittenSeparator = QByteArrayLiteral(" \r#!DELEMITER!#\r");
// The reader compares against this shorter form after stepping over the optional blank, so it
// moves on by 16 bytes with the blank and by 15 without it.
const QByteArray kSeparator = QByteArrayLiteral("\r#!DELEMITER!#\r");

// Each prefix handed to a part's Declare here has to match the prefix Event_Construct gives the
// same part, such as "Display", "Field" or the empty one of the link effects. A part built with
// another prefix would look for keys that were not declared for it.
void DeclareForm(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Elements", QString());
  t.Add(u"ElementData", QByteArray());
  t.Add(u"ElementTypes", QString());
  t.Add(u"Type", qint64(0));
  t.AddDesign(u"Email", QString(), true);
  t.Add(u"ReplyEmail", QStringLiteral("email"));
  t.Add(u"EmailSubject", Text("FormPropertyDefaultSubject"));
  t.Add(u"Address", QString());
  t.Add(u"Method", QStringLiteral("Post"));
  t.Add(u"MarginHorizontal", qint64(15));
  t.Add(u"MarginVertical", qint64(15));
  t.Add(u"HasSendButton", true);
  t.Add(u"SendButtonCaption", Text("FormPropertyDefaultSendButtonCaption"));
  t.Add(u"SendPageSentMessage", Text("FormPropertyDefaultSendPageSentMessage"));
  t.Add(u"DisplayStyleEnabled", true);
  t.Add(u"DisplayBold", true);
  claFont::Declare(t, QStringLiteral("Display"), true, false);
  t.Add(u"DisplayErrorColor", claColor(255, 0, 0));
  claFormFields::Declare(t, QStringLiteral("Field"));
  claFont::Declare(t, QStringLiteral("Text"), true, false);
  t.Add(u"UseSmtp", false);
  t.AddDesign(u"SmtpServer", QString(), true);
  t.AddDesign(u"SmtpUser", QString(), true);
  t.AddDesign(u"SmtpPassword", QString(), true);
  t.Add(u"HasMailerSendErrorMessage", true);
  t.Add(u"MailerSendErrorMessage", Text("FormPropertyDefaultMailerSendErrorMessage"));
  t.Add(u"FormElementIdCounter", qint64(0));
  t.Add(u"DeleteFilesAfterDays", qint64(30));
  claCaptcha::Declare(t);
  t.Add(u"StringFileSelectFile", Text("FormDefaultControlsSelectFile"));
  t.Add(u"StringFileFilesSelected", Text("FormDefaultControlsFilesSelected"));
  t.Add(u"SentAction", qint64(0));
  t.Add(u"SentLink", QString());
  // The form's own button look, ahead of the button part's defaults, which it thereby replaces.
  t.Add(u"ButtonWidth", qint64(150));
  t.Add(u"ButtonHeight", qint64(35));
  t.Add(u"ButtonPaddingTop", qint64(9));
  t.Add(u"ButtonBorderArc", qint64(3));
  t.Add(u"ButtonBorderWidth", qint64(1));
  t.Add(u"ButtonBorderColor", claColor(0x66, 0x66, 0x66));
  t.Add(u"ButtonBackgroundColor", claColor(255, 255, 255));
  t.Add(u"ButtonColorEnabled", true);
  t.Add(u"ButtonColor", claColor(0, 0, 0));
  t.Add(u"ButtonSize", qint64(16));
  t.Add(u"ButtonHoverBackgroundColor", claColor(0x66, 0x66, 0x66));
  claButton::Declare(t, QStringLiteral("Button"));
  claPrivacy::Declare(t, QStringLiteral("Privacy"));
  t.Add(u"HasPrivacyOptIn", true);
  t.Add(u"PrivacyOptInText", Text("FormDefaultOptInDescription"));
  t.Add(u"HasSendButtonPicture", false);
  t.Add(u"SendButtonPictureId", qint64(0));
  t.Add(u"SendButtonPictureHoverPicture", qint64(0));
  t.Add(u"SendButtonPictureActivePicture", qint64(0));
  claEffects::Declare(t, QStringLiteral("SendButtonPicture"));
  claFont::Declare(t, QStringLiteral("Link"), false, false);
  t.Add(u"HoverChangeFont", true);
  t.Add(u"ActiveChangeFont", true);
  claEffects::Declare(t, QString());
  for (const char* state : {"Hover", "Active", "Visited"}) claFont::Declare(t, QString::fromLatin1(state), false, false);
  t.Add(u"DataSourceNewsletter", Text("BlogPropertyDefaultBlogDataSource"));
}
}  // namespace

// Creates the empty slot 0. Count() is the vector's size less one, so a new form counts 0
// elements, and without this slot it would count -1.
claItemForm::claItemForm() { Element.resize(1); }

claItemForm::~claItemForm() {
  // A form that goes while it is edited (its area deleted, the window closed) frees the journal.
  ReleaseUndoLock();
  // The elements go before the styles they follow.
  Element.clear();
}

const claPropertyTable& claItemForm::Event_Table() const {
  // A function-local static: the first call builds it and all forms share it afterwards, so
  // nothing that belongs to a single form may go into the declaration.
  static const claOwnerKind kind(&DeclareForm);
  return kind.Table();
}

// Builds the parts over the form's own record. The font parents set here are a first chain, from
// the state fonts to the link font to the text font; Event_SetBase replaces these parents with the
// project's font templates.
void claItemForm::Event_Construct() {
  SetType(QStringLiteral("Form"));
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  DisplayFont = std::make_unique<claFont>(d, QStringLiteral("Display"), project, true, false);
  Fields = std::make_unique<claFormFields>(d, QStringLiteral("Field"), project);
  TextFont = std::make_unique<claFont>(d, QStringLiteral("Text"), project, true, false);
  Captcha = std::make_unique<claCaptcha>(d, QString(), project);
  SentLink = std::make_unique<claLink>(project);
  SentLink->FrameContent = true;
  Button = std::make_unique<claButton>(d, QStringLiteral("Button"), project);
  Privacy = std::make_unique<claPrivacy>(d, QStringLiteral("Privacy"), project);
  Effects = std::make_unique<claEffects>(d, QStringLiteral("SendButtonPicture"), project);
  LinkFont = std::make_unique<claFont>(d, QStringLiteral("Link"), project, false, false);
  // ParentFont is a plain pointer into another part. TextFont is declared before LinkFont in the
  // class, so it is destroyed after it and the pointer does not outlive its target.
  LinkFont->ParentFont = TextFont.get();
  LinkEffects = std::make_unique<claEffects>(d, QString(), project);
  auto state = [&](const char* name) {
    auto* font = new claFont(d, QString::fromLatin1(name), project, false, false);
    font->ParentFont = LinkFont.get();
    return font;
  };
  // Event_SetBase casts these three back to claFont without a check, so they must go on being
  // created as claFont.
  LinkEffects->HoverFont = state("Hover");
  LinkEffects->ActiveFont = state("Active");
  LinkEffects->VisitedFont = state("Visited");
}

// ---------------------------------------------------------------------------------------------
// The element list

claFormElement* claItemForm::Append(std::unique_ptr<claFormElement> element) {
  // A null element is dropped and null is returned, so a caller can pass on the result of a
  // creation that yielded nothing.
  if (!element) return nullptr;
  element->Parent = this;
  Element.push_back(std::move(element));
  // The pointer stays good while the list grows, because the vector moves its owning pointers and
  // not the elements. It ends with DeleteElement, ClearElements or a reload.
  return Element.back().get();
}

void claItemForm::Insert(qint64 position, std::unique_ptr<claFormElement> element) {
  if (!element) return;
  element->Parent = this;
  // A position from 1 to Count() puts the element in front of the one there; any other position
  // appends. With three elements, position 2 makes the new one the second, while 0 or 4 makes it
  // the last.
  if (position < 1 || position > Count()) {
    Element.push_back(std::move(element));
    return;
  }
  Element.insert(Element.begin() + position, std::move(element));
}

void claItemForm::DeleteElement(qint64 position) {
  if (position < 1 || position > Count()) return;
  // The selection is a plain pointer into the list, so it has to be dropped before the erase
  // destroys its target.
  if (SelectedElement == Element[size_t(position)].get()) SelectedElement = nullptr;
  Element.erase(Element.begin() + position);
}

void claItemForm::ClearElements() {
  SelectedElement = nullptr;
  // Shrinking to one slot destroys the elements but leaves the empty slot 0, which the position
  // arithmetic relies on.
  Element.resize(1);
}

void claItemForm::SaveContent() {
  // Runs first so that a reply address naming a field that is gone is emptied before the list is
  // stored.
  ClearNotExistingEmailElements();
  QString kinds;
  QByteArray data;
  for (size_t i = 1; i < Element.size(); ++i) {
    if (!Element[i]) continue;
    // A kind already collected means that a record stands before this one, so the separator goes
    // between two records and not after the last. Two elements give two names with one blank and
    // two records with one separator.
    if (!kinds.isEmpty()) {
      kinds += u' ';
      data += kWrittenSeparator;
    }
    kinds += Element[i]->ElementType;
    data += Element[i]->Record().Serialize(false);
  }
  claDynamicVariables& d = Dyn();
  // An unchanged list writes nothing: a save or a step that changed no element records no change.
  if (d.Value(u"ElementData").ToBytes() != data) d.SetValue(u"ElementData", data);
  if (d.Value(u"ElementTypes").ToString() != kinds) d.SetValue(u"ElementTypes", kinds);
  // Read back from the record after the writing, so that FollowRecord later compares the record
  // with its own values and does not take this save for a foreign change.
  mSyncedData = d.Value(u"ElementData").ToBytes();
  mSyncedTypes = d.Value(u"ElementTypes").ToString();
}

void claItemForm::FollowRecord() {
  // While the form is edited the objects are ahead of the record, and a reload would throw away
  // the changes not yet stored.
  if (claEditorPart::Edit) return;
  const claDynamicVariables& d = Dyn();
  const QByteArray data = d.Value(u"ElementData").ToBytes();
  const QString types = d.Value(u"ElementTypes").ToString();
  // The test for a shared buffer comes first because it is cheap; the bytes are compared only when
  // the two arrays are separate.
  if ((data.isSharedWith(mSyncedData) || data == mSyncedData) && types == mSyncedTypes) return;
  // The reload destroys the old elements, so element pointers obtained before a call of
  // FollowRecord must not be used after it.
  LoadContent();
}

void claItemForm::LoadContent() {
  ClearElements();
  const claDynamicVariables& d = Dyn();
  const QString names = d.Value(u"ElementTypes").ToString();
  const QByteArray data = d.Value(u"ElementData").ToBytes();
  // Noted before the parsing and before the early return below, so an emptied list also counts as
  // followed and is not loaded again at each call.
  mSyncedData = data;
  mSyncedTypes = names;
  // Splitting an empty text would yield one empty name, and the loop would then try to create an
  // element of no kind.
  if (names.isEmpty()) return;
  claBinaryStream stream(data);
  const QStringList kinds = names.split(u' ');
  for (qsizetype i = 0; i < kinds.size(); ++i) {
    // A record is as long as its own entries say; the separator must follow it. More names than
    // records leave the rest at their kind's defaults.
    auto record = std::make_unique<claDynamicVariables>();
    if (!stream.EndOfFile()) {
      // Kept because a failed read may already have moved the stream, and the message is to name
      // the byte where the record began.
      const qint64 start = stream.Position();
      try {
        record->Load(stream, false);
      } catch (const claException& e) {
        throw claFormatException(QStringLiteral("The form's element %1 (\"%2\") cannot be read at byte %3: %4")
                                     .arg(i + 1)
                                     .arg(kinds[i])
                                     .arg(start)
                                     .arg(e.Message()));
      }
      // The last record ends with the data, so a separator is demanded only when bytes are left.
      if (!stream.EndOfFile()) {
        const QByteArrayView ahead = stream.Ahead(kWrittenSeparator.size());
        const qsizetype blank = ahead.startsWith(" ") ? 1 : 0;
        if (!ahead.sliced(blank).startsWith(kSeparator))
          throw claFormatException(QStringLiteral("The form's element %1 (\"%2\") is not followed by the list's separator at byte %3.")
                                       .arg(i + 1)
                                       .arg(kinds[i])
                                       .arg(stream.Position()));
        stream.Skip(blank + kSeparator.size());
      }
    }
    // A kind this program does not know takes its own record with it and nothing else.
    std::unique_ptr<claFormElement> element = claFormElement::Create(kinds[i], std::move(record), Base());
    // A skipped kind leaves no gap: the elements after it move up, so a list position can be lower
    // than the name's place in the stored list.
    if (element) Append(std::move(element));
  }
}

// Each line holds its fields separated by character 11, the first being the kind. The result
// exists only as objects until SaveContent stores it, which Event_Load does at its end.
void claItemForm::ImportContent() {
  ClearElements();
  const QString text = Dyn().GetString(u"Elements");
  const QStringList lines = text.split(u'\n');
  // Every line ends with a line feed: the piece after the last one is no line.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString kind = line.section(QChar(11), 0, 0);
    static const char* kOld[] = {"text", "textarea", "checkbox", "select"};
    bool known = false;
    for (const char* k : kOld) known = known || kind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    // Only the four kinds listed above are converted; a line of another kind is passed over and
    // the import goes on.
    if (!known) continue;
    std::unique_ptr<claFormElement> element = claFormElement::Create(kind, nullptr, Base());
    // The text kind reads the file's format version through its form.
    element->Parent = this;
    element->CallOldImport(line);
    Append(std::move(element));
  }
}

qint64 claItemForm::GetNewFormElementId() {
  // The counter in the record holds the last number given out, so the first element gets 1. It is
  // not lowered when an element is deleted, which keeps a freed number from being given out again.
  const qint64 next = Dyn().GetInt(u"FormElementIdCounter") + 1;
  Dyn().Assign(u"FormElementIdCounter", next);
  return next;
}

// The reply address is the name of a field, not an address. It is kept only while a text element
// with Type 1 bears that name in whatever letter case; renaming or deleting that element therefore
// empties it at the next save.
void claItemForm::ClearNotExistingEmailElements() {
  const QString reply = Dyn().GetString(u"ReplyEmail");
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* text = dynamic_cast<const claFormElementText*>(Element[i].get());
    if (text && text->ReadInt(u"Type", 0, 7, 0) == 1 &&
        text->Record().GetString(u"Name").compare(reply, Qt::CaseInsensitive) == 0)
      return;
  }
  if (!reply.isEmpty()) Dyn().Assign(u"ReplyEmail", QString());
}

namespace {
struct DefaultField {
  const char* names[2];  // the German and the English name
  const char* labelKey;
};
// The order counts: the checks below compare by position, and HasDefaultTexts expects the
// salutation, the one field with options, in first place.
constexpr DefaultField kNewsletterSet[] = {{{"anrede", "salutation"}, "FormDefaultSalutationDisplayName"},
                                           {{"vorname", "firstname"}, "FormDefaultFirstnameDisplayName"},
                                           {{"nachname", "lastname"}, "FormDefaultLastnameDisplayName"},
                                           {{"email", "email"}, "FormDefaultEmailDisplayName"}};
constexpr DefaultField kFormSet[] = {{{"name", "name"}, "FormPropertyDefaultDisplayNameName"},
                                     {{"email", "email"}, "FormPropertyDefaultDisplayNameEmail"},
                                     {{"nachricht", "message"}, "FormPropertyDefaultDisplayNameMessage"}};
constexpr struct {
  const char16_t* key;
  const char* textKey;
} kNewsletterTexts[] = {{u"SendButtonCaption", "FormDefaultSendButtonCaptionNewsletter"},
                        {u"SendPageSentMessage", "FormDefaultSendPageSentMessageNewsletter"},
                        {u"PrivacyOptInText", "FormDefaultPrivacyOptInTextNewsletter"}};

// Type 0 has the form set and type 2 the newsletter set. Other types have none, and both checks
// below then answer false, so their lists are not replaced on loading.
std::pair<const DefaultField*, size_t> SetOf(qint64 type) {
  switch (type) {
    case 0: return {kFormSet, std::size(kFormSet)};
    case 2: return {kNewsletterSet, std::size(kNewsletterSet)};
    default: return {nullptr, 0};
  }
}
}  // namespace

// Number and order must match, and each position may bear either language's name on its own. For
// type 0, "name", "email", "nachricht" passes, while "email", "name", "message" does not.
bool claItemForm::IsDefaultContent() const {
  const auto [set, count] = SetOf(Dyn().GetInt(u"Type"));
  if (!set || size_t(Count()) != count) return false;
  for (size_t i = 0; i < count; ++i) {
    const QString name = Element[i + 1]->Record().GetString(u"Name");
    if (name.compare(QLatin1String(set[i].names[0]), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String(set[i].names[1]), Qt::CaseInsensitive) != 0)
      return false;
  }
  return true;
}

bool claItemForm::HasDefaultTexts() const {
  const qint64 type = Dyn().GetInt(u"Type");
  const auto [set, count] = SetOf(type);
  // Must stay ahead of the loops: it guarantees that the positions read below exist.
  if (!set || size_t(Count()) != count) return false;
  const bool newsletter = type == 2;
  QStringList keys;
  for (size_t i = 0; i < count; ++i) keys << QString::fromLatin1(set[i].labelKey);
  if (newsletter) {
    keys << QStringLiteral("FormDefaultSalutationOptions");
    for (const auto& t : kNewsletterTexts) keys << QString::fromLatin1(t.textKey);
  }
  // All texts are fetched in one call. Each is then looked up under its own key, so a label has to
  // match its own field's wording and not that of a neighbour.
  const QHash<QString, QStringList> texts = Multilingual::TextsInEveryLanguage(keys);
  for (size_t i = 0; i < count; ++i)
    if (!texts.value(QString::fromLatin1(set[i].labelKey)).contains(Element[i + 1]->Record().GetString(u"DisplayName")))
      return false;
  if (!newsletter) return true;
  QStringList options;
  // The element stores its options as lines, so each language's text is brought into that form
  // before the comparison.
  for (const QString& text : texts.value(QStringLiteral("FormDefaultSalutationOptions"))) options << claFormElementSelect::OptionLines(text);
  if (!options.contains(Element[1]->Record().GetString(u"Options"))) return false;
  for (const auto& t : kNewsletterTexts) {
    if (!texts.value(QString::fromLatin1(t.textKey)).contains(Dyn().GetString(t.key))) return false;
  }
  return true;
}

const QStringList& claItemForm::SampleRecipients() {
  static const QStringList samples = {QStringLiteral("info@example.com"), QStringLiteral("mail@example.com")};
  return samples;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void claItemForm::Event_Save(bool) {
  // An undo may have replaced the keys since the objects were built; storing the older objects
  // without this step would overwrite the restored list.
  FollowRecord();
  SaveContent();
}

namespace {
// The form's texts that a design shows in the language of the program that opens it.
constexpr struct {
  const char16_t* key;
  const char* textKey;
} kDesignTexts[] = {{u"EmailSubject", "FormPropertyDefaultSubject"},
                    {u"SendButtonCaption", "FormPropertyDefaultSendButtonCaption"},
                    {u"SendPageSentMessage", "FormPropertyDefaultSendPageSentMessage"},
                    {u"MailerSendErrorMessage", "FormPropertyDefaultMailerSendErrorMessage"},
                    {u"DataSourceNewsletter", "BlogPropertyDefaultBlogDataSource"}};
}  // namespace

void claItemForm::RenewDesignTexts() {
  QStringList keys;
  for (const auto& t : kDesignTexts) keys << QString::fromLatin1(t.textKey);
  const QHash<QString, QStringList> texts = Multilingual::TextsInEveryLanguage(keys);
  for (const auto& t : kDesignTexts) {
    // Only a text still as the program wrote it in some language: the user's own wording stays.
    const QString key = QString::fromLatin1(t.textKey);
    // A subject that equals the built-in one of another language is replaced by the current
    // language's; a subject changed by even one letter matches nothing and stays.
    if (texts.value(key).contains(Dyn().GetString(t.key))) Dyn().Assign(t.key, Multilingual::GetString(key));
  }
}

void claItemForm::Event_Load(bool design) {
  if (design) RenewDesignTexts();
  const claDynamicVariables& d = Dyn();
  // The old list is used only when both new keys are empty. After a conversion has stored
  // elements, the new keys win, even though "Elements" still holds its text.
  if (!d.GetString(u"Elements").isEmpty() && d.GetBytes(u"ElementData").isEmpty() && d.GetString(u"ElementTypes").isEmpty())
    ImportContent();
  else
    LoadContent();
  // A design's built-in set takes the current language, unless the user wrote a label of it: the
  // names alone would call a set with the user's own labels built-in.
  if (design && IsDefaultContent() && HasDefaultTexts()) {
    ClearElements();
    if (Dyn().GetInt(u"Type") == 2)
      claToolItemNewsletter::SetDefaultElements(*this);
    else
      claToolItemForm::SetDefaultElements(*this);
  }
  // Stores whichever list resulted, converted, loaded or renewed, and notes it as followed. Keys
  // that already hold the same values are left alone.
  SaveContent();
}

void claItemForm::Event_Loaded() {
  DisplayFont->CallLoaded();
  Effects->CallLoaded();
  claProject* project = Base();
  if (!project) return;
  const QString version = project->Dyn().Lookup(u"SolvantoVersion", QString()).ToString();
  // Holds for versions up to and including 4.1, so a sample address entered in a project of a
  // later version is kept.
  if (claRecaptchaUpdateWarning::CompareVersions(version, QStringLiteral("4.1")) <= 0) {
    const QString email = Dyn().GetString(u"Email");
    bool sample = email.compare(u"y", Qt::CaseInsensitive) == 0;
    for (const QString& s : SampleRecipients()) sample = sample || email.compare(s, Qt::CaseInsensitive) == 0;
    if (sample) {
      Dyn().Assign(u"Email", QString());
      // The user is to see that the loaded document is no longer what the file holds.
      project->ChangedByLoad = true;
    }
  }
  // A warning that is already there is kept; the check runs again only while there is none.
  if (!RecaptchaUpdateWarning) RecaptchaUpdateWarning = claRecaptchaUpdateWarning::CheckLoaded(project, Dyn());
}

// Rebuilds the objects from the record, so element changes not yet stored are dropped and earlier
// element pointers end here.
void claItemForm::Event_ItemClearBuffer() { LoadContent(); }

// ---------------------------------------------------------------------------------------------
// Copies, binding, media, search

std::unique_ptr<claPageItem> claItemForm::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  // The copy takes its settings from the record and its elements from the objects, so the two must
  // agree first.
  FollowRecord();
  // The constructor is private, which std::make_unique could not call.
  std::unique_ptr<claItemForm> copy(new claItemForm());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  // Empties whatever list the construction left, so the copy holds just the duplicates appended
  // next and none of them twice.
  copy->ClearElements();
  for (size_t i = 1; i < Element.size(); ++i) copy->Append(Element[i]->CallDuplicate());
  claMedia* from = source ? source : (Base() ? &Base()->Media() : nullptr);
  const qint64 picture = Dyn().GetInt(u"SendButtonPictureId");
  // A picture's number belongs to one media store, so copying into a target store takes the number
  // DuplicateMedia returns. Without a target, or with no picture set, the number is taken over as
  // it is.
  copy->Dyn().Assign(u"SendButtonPictureId", from && target && picture > 0 ? from->DuplicateMedia(target, picture) : picture);
  Effects->Duplicate(copy->Dyn(), from, target);
  Button->Duplicate(copy->Dyn(), from, target);
  return copy;
}

void claItemForm::Event_SetBase(claProject* project) {
  for (claItemPart* part : std::initializer_list<claItemPart*>{Fields.get(), DisplayFont.get(), TextFont.get(),
                                                               Effects.get(), Captcha.get()})
    part->CallSetBase(project);
  SentLink->SetBase(project);
  for (claItemPart* part : std::initializer_list<claItemPart*>{Button.get(), Privacy.get(), LinkFont.get(), LinkEffects.get()})
    part->CallSetBase(project);
  // The font templates below are reached through the project, so a null project has to stop here.
  if (!project) throw claNilObjectException(QStringLiteral("A form can only be bound to a project."));
  claFontTemplates& t = project->FontTemplates();
  // From here on the link looks fall back to the project's templates instead of the form's text
  // font: -1 for the link itself, then -2, -3 and -4 for hover, active and visited.
  LinkFont->ParentFont = t.GetFont(-1);
  static_cast<claFont*>(LinkEffects->HoverFont)->ParentFont = t.GetFont(-2);
  static_cast<claFont*>(LinkEffects->ActiveFont)->ParentFont = t.GetFont(-3);
  static_cast<claFont*>(LinkEffects->VisitedFont)->ParentFont = t.GetFont(-4);
  for (size_t i = 1; i < Element.size(); ++i) Element[i]->CallSetBase(project);
}

void claItemForm::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // Counted also while the picture is switched off: the user may switch it on again.
  used->Count(Dyn().GetInt(u"SendButtonPictureId"));
  Effects->CallUseMedia(used);
  // The link object is not tied to the record, so it is given the stored target first; otherwise
  // it would count the media of an older one.
  SentLink->Link = Dyn().GetString(u"SentLink");
  SentLink->UseMedia(*used);
  Button->CallUseMedia(used);
  Privacy->CallUseMedia(used);
  LinkEffects->CallUseMedia(used);
}

QString claItemForm::Event_GetSearchIndexContent() {
  FollowRecord();
  QString text;
  // The blank after each element keeps the last word of one from running into the first word of
  // the next.
  for (size_t i = 1; i < Element.size(); ++i) text += Element[i]->CallGetSearchIndexContent() + u' ';
  return text;
}
