#include "claProjectPropertiesPanel.h"

#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claFontTemplates.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claProjectProperties.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditButton.h"
#include "claPropertyEditButtonValueList.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditMedia.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditText.h"
#include "claPropertyMessage.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySeperator.h"

namespace {
using Kind = claPropertyRowSpec::Kind;

// Rows marked to rebuild get the project as their base: the framework then has the canvas build
// the panel again after each change, so conditional rows follow at once.
claProject* BaseOf(claProject& project, const claPropertyRowSpec& desc) { return desc.rebuilds ? &project : nullptr; }

// A text row whose edits go through Commit: the special rows' clean-ups, the refusal of unsafe
// file names, and the modification stamp.
class CommitTextRow : public claPropertyEditText {
 public:
  CommitTextRow(claProject& project, claPropertyRowSpec desc)
      : claPropertyEditText(&project.Dyn(), desc.caption, desc.key, desc.textType, BaseOf(project, desc), QString(),
                            false),
        mProject(project),
        mRow(std::move(desc)) {}

 protected:
  bool ChangeValue(const QString& text) override {
    // Decided before the undo step opens, so a refused or unchanged value leaves no empty step.
    const std::optional<claValue> cleaned = claProjectProperties::CleanValue(mRow, claValue(text));
    double number = 0;
    if (!cleaned && mRow.textType == claPropertyRowSpec::TypeInteger && !ParseNumber(text, number)) return Refuse(text);
    if (!cleaned || ReadValue(mRow.key, claValue(QByteArray())) == *cleaned) return false;
    OpenUndoStep();
    return claProjectProperties::Commit(mProject, mRow, claValue(text)).stored;
  }

 private:
  claProject& mProject;
  claPropertyRowSpec mRow;
};

// An information row whose link opens only web addresses.
class LinkMessageRow : public claPropertyMessage {
 public:
  explicit LinkMessageRow(const claPropertyRowSpec& desc)
      : claPropertyMessage(desc.caption, desc.info, desc.link.isEmpty() ? QString() : desc.link.toString()) {}

 protected:
  void ShowURL(const QString& link) override { claProjectProperties::OpenLink(QUrl(link)); }
};

// The rows a part of the project describes, made at this place of the section.
template <class Build>
void AppendPartRows(claPropertyEditSection& section, Build build) {
  claPropertyRows rows;
  build(&rows);
  claPropertyRowsPanel::Deliver(&section, rows);
}

void AppendRow(claProject& project, claPropertyEditSection& section, const claPropertyRowSpec& desc) {
  claDynamicVariables* d = &project.Dyn();
  switch (desc.kind) {
    case Kind::Text:
    case Kind::TextPageUrl:
    case Kind::TextGoogleAnalyticsId:
    case Kind::TextGoogleWebmasterToolsId:
    case Kind::TextGoogleFonts:
    case Kind::TextTypekitId:
      section.Append(std::make_unique<CommitTextRow>(project, desc));
      return;
    case Kind::Popup: {
      // The framework's popup stores the chosen entry's integer, which is what Commit stores.
      auto row = std::make_unique<claPropertyEditPopup>(d, desc.caption, desc.key, BaseOf(project, desc), QString(),
                                                        false);
      for (const auto& [value, caption] : desc.popupEntries) row->AddRow(claValue(value), caption);
      section.Append(std::move(row));
      return;
    }
    case Kind::Checkbox:
      // The framework's check box stores the Boolean in the undo step, as Commit would.
      section.Append(std::make_unique<claPropertyEditCheckbox>(d, desc.caption, desc.key, BaseOf(project, desc), false));
      return;
    case Kind::Media:
      section.Append(std::make_unique<claPropertyEditMedia>(nullptr, desc.caption, &project.Media(),
                                                            desc.buttonCaption, nullptr, QString()));
      return;
    case Kind::ValueList: {
      QStringList header;
      QVector<qint64> kinds;
      for (const claPropertyRowSpec::Column& column : desc.columns) {
        header << column.title;
        kinds << column.kind;
      }
      auto row = std::make_unique<claPropertyEditButtonValueList>(d, desc.caption, desc.key, header, kinds, &project,
                                                                  QString());
      row->SetButtonCaption(desc.buttonCaption);
      section.Append(std::move(row));
      return;
    }
    case Kind::Message:
      section.Append(std::make_unique<LinkMessageRow>(desc));
      return;
    case Kind::MessagePHP:
      section.Append(std::make_unique<claPropertyMessagePHP>());
      return;
    case Kind::Separator:
      section.Append(std::make_unique<claPropertySeperator>(desc.caption));
      return;
    case Kind::SectionSeparator:
      section.AddSeperator();
      return;
    case Kind::MetaTagsRows:
      AppendPartRows(section, [&](claPropertyRows* rows) { project.MetaTags().CallBuildProperties(rows, false); });
      return;
    case Kind::FontTemplatesRows:
      AppendPartRows(section, [&](claPropertyRows* rows) { project.FontTemplates().BuildProperties(rows); });
      return;
    case Kind::EmbeddedFontsRows:
      AppendPartRows(section, [&](claPropertyRows* rows) { project.EmbeddedFonts().CallBuildProperties(rows, false); });
      return;
    case Kind::CookiesRows:
      AppendPartRows(section, [&](claPropertyRows* rows) { project.Cookies().CallBuildProperties(rows, false); });
      return;
    case Kind::PrivacyRows:
      AppendPartRows(section, [&](claPropertyRows* rows) { project.Privacy().CallBuildProperties(rows, false); });
      return;
  }
}
}  // namespace

void claProjectPropertiesPanel::BuildProperties(claProject& project, claProperties& properties) {
  if (!project.PropertiesOpen) project.PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
  properties.SetOpen(project.PropertiesOpen);
  for (const claPropertySectionSpec& desc : claProjectProperties::Build(project)) {
    // Appended only once complete: a failing row drops the section under construction.
    auto section = std::make_unique<claPropertyEditSection>(desc.title);
    for (const claPropertyRowSpec& row : desc.rows) AppendRow(project, *section, row);
    properties.AddSection(std::move(section));
  }
}
