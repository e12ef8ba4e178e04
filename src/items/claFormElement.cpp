#include "claFormElement.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
const QByteArray kRecordSeparator = QByteArrayLiteral("\r#!DELEMITER!#\r");
}  // namespace

namespace {
// An element's keys: those of every kind, then its kind's own.
void DeclareElement(claPropertyTable& t, const QString& kind) {
  t.Add(u"DisplayName", Text("FormPropertyDefaultDisplayName"));
  t.Add(u"ShowDisplayName", false);
  t.Add(u"Name", Text("FormPropertyDefaultName"));
  t.Add(u"Required", false);
  t.Add(u"Width", qint64(100));
  if (kind == u"Select") {
    t.Add(u"Height", qint64(75));
    t.Add(u"Kind", qint64(1));
    t.Add(u"Multiple", false);
    t.Add(u"Options", claFormElement::OptionLines(Text("FormElementSelectDefaultOptions")));
  } else if (kind == u"Text") {
    t.Add(u"DeactivateAutocapitalize", false);
    t.Add(u"DeactivateAutocorrect", false);
    t.Add(u"Type", qint64(0));
    t.Add(u"Value", QString());
    t.Add(u"PlaceHolder", QString());
    t.Add(u"HasMaxLength", false);
    t.Add(u"MaxLength", qint64(30));
  } else if (kind == u"Textarea") {
    t.Add(u"Height", qint64(100));
    t.Add(u"DeactivateAutocapitalize", false);
    t.Add(u"DeactivateAutocorrect", false);
    t.Add(u"Text", QString());
    t.Add(u"PlaceHolder", QString());
    t.Add(u"HasMaxLength", false);
    t.Add(u"MaxLength", qint64(200));
    t.Add(u"Resizable", qint64(0));
  }
}

const claPropertyTable& KindTable(const QString& kind) {
  return claPartTable("form element", kind, [&kind](claPropertyTable& t) { DeclareElement(t, kind); });
}
}  // namespace

claFormElement::claFormElement(const QString& kind, std::unique_ptr<claDynamicVariables> store)
    : mKind(kind), mDyn(store ? std::move(store) : std::make_unique<claDynamicVariables>(nullptr, KindTable(kind))) {
  mDyn->AddDefaults(KindTable(kind));
}

claFormElement::~claFormElement() = default;

QString claFormElement::OptionLines(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  lines.replace(u'\n', u'\r');
  return lines;
}

namespace {
// A required field of a preset, its name and label from the language table.
claDynamicVariables* AddPresetField(std::vector<std::unique_ptr<claFormElement>>& elements, const char* kind,
                                    const char* name, const char* label) {
  auto element = std::make_unique<claFormElement>(QString::fromLatin1(kind), std::make_unique<claDynamicVariables>());
  claDynamicVariables& d = element->Dyn();
  d.Assign(u"Name", Text(name));
  d.Assign(u"DisplayName", Text(label));
  d.Assign(u"Required", true);
  elements.push_back(std::move(element));
  return &d;
}
}  // namespace

void claFormElement::SetDefaultNewsletter(claDynamicVariables& form,
                                          std::vector<std::unique_ptr<claFormElement>>& elements) {
  if (elements.empty()) elements.resize(1);  // slot 0 stays empty
  form.Assign(u"Type", qint64(2));
  form.Assign(u"SendButtonCaption", Text("FormDefaultSendButtonCaptionNewsletter"));
  form.Assign(u"SendPageSentMessage", Text("FormDefaultSendPageSentMessageNewsletter"));
  form.Assign(u"PrivacyOptInText", Text("FormDefaultPrivacyOptInTextNewsletter"));
  auto add = [&](const char* kind, const char* name, const char* label, qint64 width) {
    claDynamicVariables* d = AddPresetField(elements, kind, name, label);
    if (width > 0) d->Assign(u"Width", width);
    return d;
  };
  // 51 %: the salutation stands on a row of its own; first and last name share the next.
  claDynamicVariables* salutation = add("Select", "FormDefaultSalutationName", "FormDefaultSalutationDisplayName", 51);
  salutation->Assign(u"Kind", qint64(1));
  salutation->Assign(u"Options", OptionLines(Text("FormDefaultSalutationOptions")));
  add("Text", "FormDefaultFirstnameName", "FormDefaultFirstnameDisplayName", 50)->Assign(u"DeactivateAutocorrect", true);
  add("Text", "FormDefaultLastnameName", "FormDefaultLastnameDisplayName", 50)->Assign(u"DeactivateAutocorrect", true);
  add("Text", "FormDefaultEmailName", "FormDefaultEmailDisplayName", 0)->Assign(u"Type", qint64(1));
}

void claFormElement::SetDefaultForm(std::vector<std::unique_ptr<claFormElement>>& elements) {
  if (elements.empty()) elements.resize(1);
  auto add = [&](const char* kind, const char* name, const char* label) {
    return AddPresetField(elements, kind, name, label);
  };
  add("Text", "FormPropertyDefaultNameName", "FormPropertyDefaultDisplayNameName");
  add("Text", "FormPropertyDefaultNameEmail", "FormPropertyDefaultDisplayNameEmail")->Assign(u"Type", qint64(1));
  add("Textarea", "FormPropertyDefaultNameMessage", "FormPropertyDefaultDisplayNameMessage");
}

namespace {
struct DefaultField {
  const char* names[2];  // the German and the English name
  const char* labelKey;
};
// The two built-in sets, field by field.
constexpr DefaultField kNewsletterSet[] = {{{"anrede", "salutation"}, "FormDefaultSalutationDisplayName"},
                                           {{"vorname", "firstname"}, "FormDefaultFirstnameDisplayName"},
                                           {{"nachname", "lastname"}, "FormDefaultLastnameDisplayName"},
                                           {{"email", "email"}, "FormDefaultEmailDisplayName"}};
constexpr DefaultField kFormSet[] = {{{"name", "name"}, "FormPropertyDefaultDisplayNameName"},
                                     {{"email", "email"}, "FormPropertyDefaultDisplayNameEmail"},
                                     {{"nachricht", "message"}, "FormPropertyDefaultDisplayNameMessage"}};
// The newsletter form's own texts that its preset writes.
constexpr struct {
  const char16_t* key;
  const char* textKey;
} kNewsletterTexts[] = {{u"SendButtonCaption", "FormDefaultSendButtonCaptionNewsletter"},
                        {u"SendPageSentMessage", "FormDefaultSendPageSentMessageNewsletter"},
                        {u"PrivacyOptInText", "FormDefaultPrivacyOptInTextNewsletter"}};

qint64 FormType(const claDynamicVariables& form) { return form.Lookup(u"Type", claValue(qint64(0))).ToInt64(); }

// The built-in set the form's type names; empty for a custom form.
std::pair<const DefaultField*, size_t> SetOf(const claDynamicVariables& form) {
  switch (FormType(form)) {
    case 0: return {kFormSet, std::size(kFormSet)};
    case 2: return {kNewsletterSet, std::size(kNewsletterSet)};
    default: return {nullptr, 0};
  }
}

QString StringOf(const claDynamicVariables& d, const char16_t* key) {
  return d.Lookup(key, claValue(QString())).ToString();
}
}  // namespace

bool claFormElement::IsDefaultContent(const claDynamicVariables& form,
                                      const std::vector<std::unique_ptr<claFormElement>>& elements) {
  const auto [set, count] = SetOf(form);
  if (!set || elements.size() != count + 1) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!elements[i + 1]) return false;
    const QString name = StringOf(elements[i + 1]->Dyn(), u"Name");
    if (name.compare(QLatin1String(set[i].names[0]), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String(set[i].names[1]), Qt::CaseInsensitive) != 0)
      return false;
  }
  return true;
}

bool claFormElement::HasDefaultTexts(const claDynamicVariables& form,
                                     const std::vector<std::unique_ptr<claFormElement>>& elements) {
  const auto [set, count] = SetOf(form);
  if (!set || elements.size() != count + 1) return false;
  const bool newsletter = FormType(form) == 2;
  QStringList keys;
  for (size_t i = 0; i < count; ++i) keys << QString::fromLatin1(set[i].labelKey);
  if (newsletter) {
    keys << QStringLiteral("FormDefaultSalutationOptions");
    for (const auto& t : kNewsletterTexts) keys << QString::fromLatin1(t.textKey);
  }
  const QHash<QString, QStringList> texts = Multilingual::TextsInEveryLanguage(keys);
  for (size_t i = 0; i < count; ++i) {
    if (!elements[i + 1]) return false;
    const QString label = StringOf(elements[i + 1]->Dyn(), u"DisplayName");
    if (!texts.value(QString::fromLatin1(set[i].labelKey)).contains(label)) return false;
  }
  if (!newsletter) return true;
  // The salutation's choices are the user's wording as much as its label.
  QStringList options;
  for (const QString& text : texts.value(QStringLiteral("FormDefaultSalutationOptions"))) options << OptionLines(text);
  if (!options.contains(StringOf(elements[1]->Dyn(), u"Options"))) return false;
  for (const auto& t : kNewsletterTexts) {
    // A form whose text was never written shows the form's own default, which the preset replaces.
    if (!form.HasKey(t.key)) continue;
    if (!texts.value(QString::fromLatin1(t.textKey)).contains(StringOf(form, t.key))) return false;
  }
  return true;
}

bool claFormElement::RenewDefaultsOfDesign(claDynamicVariables& form) {
  std::vector<std::unique_ptr<claFormElement>> elements = LoadContent(form);
  if (!IsDefaultContent(form, elements) || !HasDefaultTexts(form, elements)) return false;
  elements.resize(1);
  if (FormType(form) == 2)
    SetDefaultNewsletter(form, elements);
  else
    SetDefaultForm(elements);
  SaveContent(form, elements);
  return true;
}

void claFormElement::SaveContent(claDynamicVariables& form, const std::vector<std::unique_ptr<claFormElement>>& elements) {
  QStringList kinds;
  QByteArray data;
  for (size_t i = 1; i < elements.size(); ++i) {
    if (!elements[i]) continue;
    if (!kinds.isEmpty()) data += kRecordSeparator;
    kinds << elements[i]->Kind();
    data += elements[i]->Dyn().Serialize(false);
  }
  form.Assign(u"ElementTypes", kinds.join(u' '));
  form.Assign(u"ElementData", data);
}

std::vector<std::unique_ptr<claFormElement>> claFormElement::LoadContent(const claDynamicVariables& form) {
  std::vector<std::unique_ptr<claFormElement>> elements(1);
  const QStringList kinds =
      form.Lookup(u"ElementTypes", claValue(QString())).ToString().split(u' ', Qt::SkipEmptyParts);
  const QByteArray data = form.Lookup(u"ElementData", claValue(QByteArray())).ToBytes();
  qsizetype from = 0;
  for (const QString& kind : kinds) {
    qsizetype end = data.indexOf(kRecordSeparator, from);
    if (end < 0) end = data.size();
    auto store = std::make_unique<claDynamicVariables>();
    store->DeSerialize(data.mid(from, end - from), false);
    elements.push_back(std::make_unique<claFormElement>(kind, std::move(store)));
    from = std::min(data.size(), end + kRecordSeparator.size());
  }
  return elements;
}
