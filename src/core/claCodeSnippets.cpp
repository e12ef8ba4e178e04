/*
 * Builds, writes, reads and copies a page's snippet list, in which the list and each snippet wrap
 * a claDynamicVariables record. In the stream the list's own record comes first, then the snippet
 * count in last-index form, then the snippet records in list order; Save and Load have to keep the
 * same sequence.
 */
#include "claCodeSnippets.h"
#include "claPropertyTable.h"

#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claException.h"

claCodeSnippet::claCodeSnippet(std::unique_ptr<claDynamicVariables> record) : mDyn(std::move(record)) {
  if (!mDyn) throw claNilObjectException(QStringLiteral("A code snippet needs a record."));
  static const claOwnerKind kind([](claPropertyTable& t) {
    for (QStringView key : {u"Code", u"Before", u"After"}) t.Add(key, QByteArray());
  });
  mDyn->AddDefaults(kind.Table());
}

claCodeSnippet::~claCodeSnippet() = default;

claCodeSnippets::claCodeSnippets(claProject* project, std::unique_ptr<claDynamicVariables> record)
    : mDyn(std::move(record)), mBase(project) {
  if (!mDyn) throw claNilObjectException(QStringLiteral("A snippet list needs a record."));
  static const claOwnerKind kind([](claPropertyTable& t) { t.Add(u"NotAllocatedCode", QByteArray()); });
  mDyn->AddDefaults(kind.Table());
}

claCodeSnippets::~claCodeSnippets() = default;

void claCodeSnippets::Save(claBinaryStream& stream) const {
  mDyn->Save(stream, false);
  // The last index is written, not the count: three snippets give 2 and an empty list gives -1.
  stream.WriteInt32(static_cast<qint32>(Snippet.size()) - 1);
  for (const auto& snippet : Snippet) snippet->Dyn().Save(stream, false);
}

void claCodeSnippets::Load(claBinaryStream& stream) {
  // The old snippets go before anything is read, so a read that throws partway leaves just those
  // loaded so far.
  Snippet.clear();
  mDyn->Load(stream, false);
  // Every snippet record holds at least its entry count.
  const qint32 count = stream.ReadCount(4, u"code snippets", claBinaryStream::CountForm::LastIndex);
  Snippet.reserve(size_t(count));
  for (qint32 i = 0; i < count; ++i) Snippet.push_back(LoadSnippet(stream));
}

std::unique_ptr<claCodeSnippet> claCodeSnippets::LoadSnippet(claBinaryStream& stream) {
  // Without a project, SetValue on a snippet's record writes nothing to an undo journal.
  auto record = std::make_unique<claDynamicVariables>(nullptr);
  record->Load(stream, false);
  return std::make_unique<claCodeSnippet>(std::move(record));
}

std::unique_ptr<claCodeSnippets> claCodeSnippets::Duplicate() const { return Duplicate(mBase); }

std::unique_ptr<claCodeSnippets> claCodeSnippets::Duplicate(claProject* project) const {
  auto copy = std::make_unique<claCodeSnippets>(project, mDyn->Duplicate(project));
  copy->Snippet.reserve(Snippet.size());
  // Snippet records stay without a project here too, and CollectedAsNotAllocated is not carried
  // over: each copy starts with false.
  for (const auto& snippet : Snippet)
    copy->Snippet.push_back(std::make_unique<claCodeSnippet>(snippet->Dyn().Duplicate(nullptr)));
  return copy;
}
