#include "claFormElement.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"

#include <algorithm>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
const QByteArray kRecordSeparator = QByteArrayLiteral("\r#!DELEMITER!#\r");
}  // namespace

claFormElement::claFormElement(const QString& kind, std::unique_ptr<claDynamicVariables> store)
    : mKind(kind), mDyn(store ? std::move(store) : std::make_unique<claDynamicVariables>()) {
  claDynamicVariables& d = *mDyn;
  d.SetDefault(u"DisplayName", Text("FormPropertyDefaultDisplayName"));
  d.SetDefault(u"ShowDisplayName", false);
  d.SetDefault(u"Name", Text("FormPropertyDefaultName"));
  d.SetDefault(u"Required", false);
  d.SetDefault(u"Width", qint64(100));
  if (kind == u"Select") {
    d.SetDefault(u"Height", qint64(75));
    d.SetDefault(u"Kind", qint64(1));
    d.SetDefault(u"Multiple", false);
    d.SetDefault(u"Options", OptionLines(Text("FormElementSelectDefaultOptions")));
  } else if (kind == u"Text") {
    d.SetDefault(u"DeactivateAutocapitalize", false);
    d.SetDefault(u"DeactivateAutocorrect", false);
    d.SetDefault(u"Type", qint64(0));
    d.SetDefault(u"Value", QString());
    d.SetDefault(u"PlaceHolder", QString());
    d.SetDefault(u"HasMaxLength", false);
    d.SetDefault(u"MaxLength", qint64(30));
  }
}

claFormElement::~claFormElement() = default;

QString claFormElement::OptionLines(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  lines.replace(u'\n', u'\r');
  return lines;
}

void claFormElement::SetDefaultNewsletter(claDynamicVariables& form,
                                          std::vector<std::unique_ptr<claFormElement>>& elements) {
  if (elements.empty()) elements.resize(1);  // slot 0 stays empty
  form.Assign(u"Type", qint64(2));
  form.Assign(u"SendButtonCaption", Text("FormDefaultSendButtonCaptionNewsletter"));
  form.Assign(u"SendPageSentMessage", Text("FormDefaultSendPageSentMessageNewsletter"));
  form.Assign(u"PrivacyOptInText", Text("FormDefaultPrivacyOptInTextNewsletter"));
  auto add = [&](const char* kind, const char* name, const char* label, qint64 width) {
    auto element = std::make_unique<claFormElement>(QString::fromLatin1(kind), std::make_unique<claDynamicVariables>());
    claDynamicVariables& d = element->Dyn();
    d.Assign(u"Name", Text(name));
    d.Assign(u"DisplayName", Text(label));
    d.Assign(u"Required", true);
    if (width > 0) d.Assign(u"Width", width);
    elements.push_back(std::move(element));
    return &d;
  };
  // 51 %: the salutation stands on a row of its own; first and last name share the next.
  claDynamicVariables* salutation = add("Select", "FormDefaultSalutationName", "FormDefaultSalutationDisplayName", 51);
  salutation->Assign(u"Kind", qint64(1));
  salutation->Assign(u"Options", OptionLines(Text("FormDefaultSalutationOptions")));
  add("Text", "FormDefaultFirstnameName", "FormDefaultFirstnameDisplayName", 50)->Assign(u"DeactivateAutocorrect", true);
  add("Text", "FormDefaultLastnameName", "FormDefaultLastnameDisplayName", 50)->Assign(u"DeactivateAutocorrect", true);
  add("Text", "FormDefaultEmailName", "FormDefaultEmailDisplayName", 0)->Assign(u"Type", qint64(1));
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
