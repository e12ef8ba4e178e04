/*
 * Pins down how a list of code snippets is stored and copied. The stream holds the list's own
 * record, then a 32-bit upper index, which is the count minus one, then one record per snippet.
 * Some tests write that stream by hand to reach inputs that saving a list would not produce.
 * Others save, load and save again, or change a copy and look at the source.
 */
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claProject.h"

#include <gtest/gtest.h>

namespace {
// The record is built without a project and handed over to the snippet, which owns it from then
// on.
std::unique_ptr<claCodeSnippet> MakeSnippet(const char* code, const char* before, const char* after) {
  auto d = std::make_unique<claDynamicVariables>();
  d->Assign(u"Code", QByteArray(code));
  d->Assign(u"Before", QByteArray(before));
  d->Assign(u"After", QByteArray(after));
  return std::make_unique<claCodeSnippet>(std::move(d));
}

QByteArray SaveList(const claCodeSnippets& list) {
  QByteArray bytes;
  claBinaryStream out(&bytes);
  list.Save(out);
  return bytes;
}
}  // namespace

TEST(CodeSnippets, EmptyListIsItsRecordAndMinusOne) {
  claProject project;
  claCodeSnippets list(&project, std::make_unique<claDynamicVariables>(&project));
  const QByteArray bytes = SaveList(list);
  // The four ff bytes are the upper index -1, meaning no snippets follow.
  EXPECT_EQ(bytes, list.Dyn().Serialize(false) + QByteArray::fromHex("ffffffff"));
  claCodeSnippets back(&project, std::make_unique<claDynamicVariables>(&project));
  // Gives the target a snippet beforehand, which shows that loading replaces the contents instead
  // of adding to them.
  back.Snippet.push_back(MakeSnippet("x", "", ""));
  claBinaryStream in(bytes);
  back.Load(in);
  EXPECT_TRUE(back.Snippet.empty());
}

TEST(CodeSnippets, SnippetsRoundTripInOrderWithUnknownKeys) {
  claProject project;
  claCodeSnippets list(&project, std::make_unique<claDynamicVariables>(&project));
  list.Dyn().Assign(u"NotAllocatedCode", QByteArray("<!-- loose -->"));
  list.Snippet.push_back(MakeSnippet("<b>1</b>", "<body>", "</body>"));
  list.Snippet.push_back(MakeSnippet("two", "a", "b"));
  list.Snippet.push_back(MakeSnippet("three", "c", "d"));
  // A key beyond the usual three has to survive the round trip as well.
  list.Snippet[1]->Dyn().Assign(u"Extra", qint64(5));

  claCodeSnippets back(&project, std::make_unique<claDynamicVariables>(&project));
  claBinaryStream in(SaveList(list));
  back.Load(in);
  ASSERT_EQ(back.Snippet.size(), 3u);
  EXPECT_EQ(back.Snippet[0]->Dyn().GetBytes(u"Code"), QByteArray("<b>1</b>"));
  EXPECT_EQ(back.Snippet[2]->Dyn().GetBytes(u"After"), QByteArray("d"));
  EXPECT_EQ(back.Snippet[1]->Dyn().GetInt(u"Extra"), 5);
  EXPECT_EQ(back.Snippet[1]->Dyn().Owner(), nullptr);  // records read from a file belong to no project
  EXPECT_EQ(back.Dyn().GetBytes(u"NotAllocatedCode"), QByteArray("<!-- loose -->"));
  // Saving the loaded list again must give the same bytes, which also covers order and keys not
  // checked one by one.
  EXPECT_EQ(SaveList(back), SaveList(list));
}

TEST(CodeSnippets, SnippetWithOnlyCodeGetsEmptyAnchorsAndListKeepsItsLooseCode) {
  claDynamicVariables own, snippet;
  snippet.Assign(u"Code", QByteArray("c"));
  QByteArray bytes;
  claBinaryStream out(&bytes);
  own.Save(out, false);  // a list record without "NotAllocatedCode"
  // Upper index 0 announces one snippet, whose record has no "Before" or "After".
  out.WriteInt32(0);
  snippet.Save(out, false);

  claCodeSnippets list(nullptr, std::make_unique<claDynamicVariables>());
  // Set before loading: a key that the loaded record lacks keeps its present value.
  list.Dyn().Assign(u"NotAllocatedCode", QByteArray("kept"));
  claBinaryStream in(bytes);
  list.Load(in);
  ASSERT_EQ(list.Snippet.size(), 1u);
  EXPECT_EQ(list.Snippet[0]->Dyn().GetBytes(u"Before"), QByteArray());
  EXPECT_EQ(list.Snippet[0]->Dyn().GetBytes(u"After"), QByteArray());
  EXPECT_EQ(list.Dyn().GetBytes(u"NotAllocatedCode"), QByteArray("kept"));
}

TEST(CodeSnippets, AnUpperIndexBeyondTheDataIsALoadError) {
  claDynamicVariables own;
  QByteArray bytes;
  claBinaryStream out(&bytes);
  own.Save(out, false);
  // Announces 1000001 snippets although the data ends right here, so loading has to throw.
  out.WriteInt32(1000000);
  claCodeSnippets list(nullptr, std::make_unique<claDynamicVariables>());
  claBinaryStream in(bytes);
  EXPECT_THROW(list.Load(in), claFormatException);
}

TEST(CodeSnippets, DuplicateIsDeepAndKeepsTheBase) {
  claProject project;
  claCodeSnippets list(&project, std::make_unique<claDynamicVariables>(&project));
  list.Dyn().Assign(u"NotAllocatedCode", QByteArray("n"));
  list.Snippet.push_back(MakeSnippet("a", "b", "c"));
  list.Snippet.push_back(MakeSnippet("d", "e", "f"));
  auto copy = list.Duplicate();
  ASSERT_EQ(copy->Snippet.size(), 2u);
  EXPECT_EQ(copy->Base(), &project);
  EXPECT_EQ(copy->Dyn().Owner(), &project);
  // The copied list belongs to the project, but its snippets have no owner, just like those in the
  // source.
  EXPECT_EQ(copy->Snippet[0]->Dyn().Owner(), nullptr);
  EXPECT_EQ(copy->Dyn().GetBytes(u"NotAllocatedCode"), QByteArray("n"));
  // If the two lists shared records, this change would show up in the source too.
  copy->Snippet[0]->Dyn().Assign(u"Code", QByteArray("changed"));
  EXPECT_EQ(list.Snippet[0]->Dyn().GetBytes(u"Code"), QByteArray("a"));
}
