// The export of form elements: the frame every element shares (wrapper, label, error mark, field
// lists) and each kind's control. Two copies are made of every form: the page copy shows the
// stored values, the mail script's copy the visitor's posted values through the script's own
// helpers (sv_value, sv_checked, sv_chosen, sv_error), which escape what they print.
#include "claFormElement.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormElementCheckbox.h"
#include "claFormElementFile.h"
#include "claFormElementNote.h"
#include "claFormElementSelect.h"
#include "claFormElementText.h"
#include "claFormElementTextarea.h"
#include "claHtmlFile.h"
#include "claFormFields.h"
#include "claItemForm.h"
#include "claLabelLines.h"
#include "Multilingual.h"
#include "claStylesheets.h"

#include <algorithm>

namespace {
QString Html(const QString& text) { return claCreateWebsite::GetHtmlString(text); }
QString Attr(const QString& text) { return claCreateWebsite::GetHtmlAttributeString(text); }
QString Php(const QString& text) { return claCreateWebsite::GetPhpSingleQuotedString(text); }

// A PHP call printed into the script copy; the name is already safe, it is escaped all the same
// for its single-quoted literal.
QString PhpEcho(const char* function, const QString& name) {
  return QStringLiteral("<?php echo ") + QString::fromLatin1(function) + QStringLiteral("('") + Php(name) +
         QStringLiteral("'); ?>");
}

// Whether a caption typed as `text` shows no mark on the page: only blanks of any kind (tabs,
// line ends, no-break and other spaces) and characters of no width (zero-width spaces and
// joiners, soft hyphens, the byte order mark). Such a caption names nothing for a screen reader.
bool ShowsNothing(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    switch (c.unicode()) {
      case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: case 0x00AD: return true;
      default: return c.isSpace();
    }
  });
}

QString TextWithBreaks(const QString& text) {
  QString html = Html(text);
  html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  html.replace(u'\r', u'\n');
  html.replace(u'\n', QStringLiteral("<br>"));
  return html;
}
}  // namespace

QString claFormElement::BlankCaptionName(const ExportArgs& a) const {
  if (!ShowsNothing(Record().GetString(u"DisplayName"))) return {};
  return QStringLiteral(" aria-label=\"") + Attr(a.build.SiteText(a.html.Page, QStringLiteral("FormElementType") + ElementType)) +
         u'"';
}

QString claFormElement::BlankChoiceName(const ExportArgs& a, const QString& text, qsizetype position) const {
  if (!ShowsNothing(text)) return {};
  const QString kind = a.build.SiteText(a.html.Page, QStringLiteral("FormElementType") + ElementType);
  return QStringLiteral(" aria-label=\"") +
         Attr(a.build.SiteText(a.html.Page, QStringLiteral("FormElementBlankChoice"), kind, QString::number(position))) +
         u'"';
}

QString claFormElement::QuestionId(const ExportArgs& a) { return a.id + QStringLiteral("_question"); }

QString claFormElement::ErrorMark(const ExportArgs& a) { return a.scriptCopy ? PhpEcho("sv_error", a.name) : QString(); }

void claFormElement::CallExport(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& form = Form().Dyn();
  const QString wrapper = QStringLiteral("display:inline-block;\nmargin-right:") +
                          QString::number(form.GetInt(u"MarginVertical")) + QStringLiteral("px;\nmargin-bottom:") +
                          QString::number(form.GetInt(u"MarginHorizontal")) + QStringLiteral("px;\nwidth: ") +
                          QString::number(a.width) + QStringLiteral("px;\n");
  markup += QStringLiteral("<div class=\"") + a.build.Style->AddStyle(a.formId, QStringLiteral("formElementDiv"), wrapper) +
            QStringLiteral("\">");
  // The caption of a group of controls (a radio row) names the group, which names it back by its
  // id: a label names one control only. Both stand in the same line box, so they look alike.
  if (!HasOwnLabel() && AsksForAGroup())
    markup += QStringLiteral("<span id=\"") + QuestionId(a) + QStringLiteral("\" class=\"") + a.labelClass +
              QStringLiteral("\">") + ErrorMark(a) + Html(GetCaption()) + QStringLiteral("</span><br>\n");
  else if (!HasOwnLabel())
    markup += QStringLiteral("<label for=\"") + a.id + QStringLiteral("\" class=\"") + a.labelClass +
              QStringLiteral("\">") + ErrorMark(a) + Html(GetCaption()) + QStringLiteral("</label><br>\n");
  const QString kind = ExportKindWord();
  if (!kind.isEmpty() && !a.scriptCopy && a.lists) {
    claFormFieldLists& f = *a.lists;
    f.kinds += u'\'' + Php(kind) + QStringLiteral("', ");
    f.names += u'\'' + Php(a.name) + QStringLiteral("', ");
    f.displayNames += u'\'' + Php(Record().GetString(u"DisplayName")) + QStringLiteral("', ");
    f.required += Record().GetBool(u"Required") ? QStringLiteral("true, ") : QStringLiteral("false, ");
  }
  Event_Export(markup, a);
  markup += QStringLiteral("</div>");
}

// --- Text field.

namespace {
struct TextType {
  const char* input;
  const char* kind;
};
TextType TextTypeOf(qint64 type) {
  static constexpr TextType kTypes[] = {{"text", "text"}, {"email", "email"}, {"password", "text"},
                                        {"tel", "phone"}, {"number", "number"}, {"url", "url"},
                                        {"date", "text"}, {"time", "time"}};
  return type >= 0 && type < 8 ? kTypes[type] : TextType{"text", "text"};
}

QString TypingHints(const claDynamicVariables& d) {
  QString out;
  if (d.GetBool(u"DeactivateAutocapitalize")) out += QStringLiteral(" autocapitalize=\"off\"");
  if (d.GetBool(u"DeactivateAutocorrect")) out += QStringLiteral(" autocorrect=\"off\" spellcheck=\"false\"");
  return out;
}

QString MaxLength(const claDynamicVariables& d) {
  if (!d.GetBool(u"HasMaxLength")) return {};
  return QStringLiteral(" maxlength=\"") + QString::number(std::max<qint64>(1, d.GetInt(u"MaxLength"))) + u'"';
}

QString Placeholder(const claDynamicVariables& d) {
  const QString text = d.GetString(u"PlaceHolder");
  return text.isEmpty() ? QString() : QStringLiteral(" placeholder=\"") + Attr(text) + u'"';
}
}  // namespace

QString claFormElementText::ExportKindWord() const {
  return QString::fromLatin1(TextTypeOf(Record().GetInt(u"Type")).kind);
}

void claFormElementText::Event_Export(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& d = Record();
  const qint64 type = d.GetInt(u"Type");
  // A password is never written back into a page, neither the stored one nor a posted one.
  QString value;
  if (type != 2) value = a.scriptCopy ? PhpEcho("sv_value", a.name) : Attr(d.GetString(u"Value"));
  markup += QStringLiteral("<input type=\"") + QString::fromLatin1(TextTypeOf(type).input) + QStringLiteral("\" name=\"") +
            a.name + QStringLiteral("\" id=\"") + a.id + QStringLiteral("\" value=\"") + value +
            QStringLiteral("\" class=\"") + Form().Fields->ExportTextStyle(a.html, a.build, a.formId, a.width) +
            QStringLiteral(" formField\"") + BlankCaptionName(a) +
            Placeholder(d) + MaxLength(d) + TypingHints(d) + (d.GetBool(u"Required") ? QStringLiteral(" required") : QString()) +
            u'>';
}

// --- Text area.

QString claFormElementTextarea::ExportKindWord() const { return QStringLiteral("multiline"); }

void claFormElementTextarea::Event_Export(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& d = Record();
  const QString cls = Form().Fields->ExportTextAreaStyle(a.html, a.build, a.formId, a.width,
                                                        ReadAtLeast(u"Height", 1), d.GetInt(u"Resizable"));
  markup += QStringLiteral("<textarea name=\"") + a.name + QStringLiteral("\" id=\"") + a.id + QStringLiteral("\" class=\"") +
            cls + QStringLiteral(" formField\"") + BlankCaptionName(a) + Placeholder(d) + MaxLength(d) + TypingHints(d) +
            (d.GetBool(u"Required") ? QStringLiteral(" required") : QString()) + u'>' +
            (a.scriptCopy ? PhpEcho("sv_value", a.name) : Html(d.GetString(u"Text"))) + QStringLiteral("</textarea>");
}

// --- Note.

QString claFormElementNote::ExportKindWord() const { return {}; }

void claFormElementNote::Event_Export(QString& markup, const ExportArgs& a) const {
  const QString cls = a.build.Style->AddStyle(a.formId, QStringLiteral("formElementNote"),
                                              TextFont().Export(true) + TextFont().ExportParagraph(true) +
                                                  claLabelLines::WrapCss());
  markup += QStringLiteral("<div class=\"") + cls + QStringLiteral("\">") + TextWithBreaks(Record().GetString(u"Text")) +
            QStringLiteral("</div>");
}

// --- Check box.

QString claFormElementCheckbox::ExportKindWord() const { return QStringLiteral("checkbox"); }

void claFormElementCheckbox::Event_Export(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& d = Record();
  const QString checked = a.scriptCopy ? PhpEcho("sv_checked", a.name)
                                       : (d.GetBool(u"Checked") ? QStringLiteral(" checked") : QString());
  markup += QStringLiteral("<div class=\"formCheckboxRow\"><input type=\"checkbox\" name=\"") + a.name +
            QStringLiteral("\" id=\"") + a.id + QStringLiteral("\" value=\"1\" class=\"") +
            Form().Fields->ExportCheckboxStyle(a.html, a.build, a.formId) + QStringLiteral(" formCheckbox\"") + BlankCaptionName(a) + checked +
            (d.GetBool(u"Required") ? QStringLiteral(" required") : QString()) + QStringLiteral("><label for=\"") + a.id +
            QStringLiteral("\" class=\"") + a.labelClass + QStringLiteral("\">") + ErrorMark(a) + Html(GetCaption()) +
            QStringLiteral("</label></div>");
}

// --- File upload.

QString claFormElementFile::ExportKindWord() const { return QStringLiteral("file"); }

void claFormElementFile::Event_Export(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& d = Record();
  const claDynamicVariables& form = Form().Dyn();
  QString accept;
  switch (d.GetInt(u"FileType")) {
    case 1: accept = QStringLiteral(" accept=\"image/*\""); break;
    case 2: accept = QStringLiteral(" accept=\"") + Attr(d.GetString(u"CustomFileType")) + u'"'; break;
    default: break;
  }
  // Text colour marks and paddings of the label button are the form's: one label class per form.
  // The wrapper stands at the top of its line, so the row ends with the button, as in the editor,
  // and not a font's descent below it.
  // The two rules are made in this order before the markup, so the style sheet lists them the same
  // way whatever order a compiler evaluates the operands of one expression in.
  const QString label = Form().Fields->ExportUploadStyle(a.html, a.build, a.formId);
  const QString wrapper = a.build.Style->AddStyle(a.formId, QStringLiteral("formElementWrapper"),
                                                  QStringLiteral("position:relative;\ndisplay:inline-block;\nvertical-align:top;"));
  markup += QStringLiteral("<div class=\"") + wrapper +
            QStringLiteral("\"><input type=\"file\" name=\"") + a.name + QStringLiteral("[]\" id=\"") + a.id +
            QStringLiteral("\" class=\"formFile\"") + BlankCaptionName(a) + (d.GetBool(u"Required") ? QStringLiteral(" required") : QString()) +
            (d.GetBool(u"Multiple") ? QStringLiteral(" multiple") : QString()) + accept + QStringLiteral(">\n<label for=\"") +
            a.id + QStringLiteral("\" class=\"") + label + QStringLiteral(" formFileLabel\" data-caption=\"") + Attr(form.GetString(u"StringFileSelectFile")) +
            QStringLiteral("\" data-multiple-caption=\"") + Attr(form.GetString(u"StringFileFilesSelected")) +
            QStringLiteral("\">") + Html(form.GetString(u"StringFileSelectFile")) + QStringLiteral("</label></div>\n");
}

// --- Selection.

QString claFormElementSelect::ExportKindWord() const { return QStringLiteral("select"); }

void claFormElementSelect::Event_Export(QString& markup, const ExportArgs& a) const {
  const claDynamicVariables& d = Record();
  const std::vector<Option> options = ParseOptions(d.GetString(u"Options"));
  const qint64 kind = Kind();
  const bool multiple = kind == 0 && d.GetBool(u"Multiple");
  // On the select, or on every radio of the group, so that the browser asks before sending.
  const QString required = d.GetBool(u"Required") ? QStringLiteral(" required") : QString();
  claFormFields& fields = *Form().Fields;
  // A posted choice is compared with the raw value in PHP; the page shows it attribute-escaped.
  const auto chosen = [&](const Option& o, const char* word) -> QString {
    if (a.scriptCopy)
      return QStringLiteral("<?php echo sv_chosen('") + Php(a.name) + QStringLiteral("', '") + Php(o.value) +
             QStringLiteral("', '") + QString::fromLatin1(word) + QStringLiteral("'); ?>");
    return o.selected ? QStringLiteral(" ") + QString::fromLatin1(word) : QString();
  };
  if (kind == 2) {
    const QString cls = fields.ExportRadioStyle(a.html, a.build, a.formId, *Form().DisplayFont);
    // A question that shows nothing names the group by the kind instead.
    const QString groupName = BlankCaptionName(a);
    markup += QStringLiteral("<div class=\"formRadioGroup\" role=\"radiogroup\"") +
              (groupName.isEmpty() ? QStringLiteral(" aria-labelledby=\"") + QuestionId(a) + u'"' : groupName) + u'>';
    for (size_t i = 0; i < options.size(); ++i) {
      const QString id = a.id + u'_' + QString::number(i);
      markup += QStringLiteral("<div><input type=\"radio\" name=\"") + a.name + QStringLiteral("[]\" id=\"") + id +
                QStringLiteral("\" value=\"") + Attr(options[i].value) + QStringLiteral("\" class=\"") + cls +
                QStringLiteral(" formRadio\"") + BlankChoiceName(a, options[i].text, qsizetype(i) + 1) +
                chosen(options[i], "checked") + required + QStringLiteral("><label for=\"") + id + QStringLiteral("\" class=\"") +
                a.labelClass + QStringLiteral("\">") + Html(options[i].text) + QStringLiteral("</label></div>");
    }
    markup += QStringLiteral("</div>");
    return;
  }
  const QString cls = kind == 0 ? fields.ExportListStyle(a.html, a.build, a.formId, a.width, ReadAtLeast(u"Height", 1))
                                : fields.ExportPopupStyle(a.html, a.build, a.formId, a.width);
  markup += QStringLiteral("<select size=\"") + (kind == 0 ? QStringLiteral("3") : QStringLiteral("1")) +
            QStringLiteral("\" name=\"") + a.name + QStringLiteral("[]\" id=\"") + a.id + QStringLiteral("\" class=\"") +
            cls + (kind == 1 ? QStringLiteral(" formPopup") : QString()) + u'"' + BlankCaptionName(a) +
            required + (multiple ? QStringLiteral(" multiple") : QString()) + u'>';
  // A popup shows its first option as chosen: a required one that the user gave no default starts
  // on an empty option, which the browser's check refuses, instead of passing on "Option 1".
  const bool preselected = std::any_of(options.cbegin(), options.cend(), [](const Option& o) { return o.selected; });
  if (kind == 1 && !multiple && !required.isEmpty() && !preselected)
    markup += QStringLiteral("<option value=\"\">") +
              Html(a.build.SiteText(a.html.Page, QStringLiteral("FormElementSelectChooseOption"))) + QStringLiteral("</option>");
  for (size_t i = 0; i < options.size(); ++i) {
    const Option& o = options[i];
    markup += QStringLiteral("<option value=\"") + Attr(o.value) + u'"' + BlankChoiceName(a, o.text, qsizetype(i) + 1) +
              chosen(o, "selected") + u'>' + Html(o.text) + QStringLiteral("</option>");
  }
  markup += QStringLiteral("</select>");
}
